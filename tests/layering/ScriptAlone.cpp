// Built against the script library alone (with the folders below it): the
// interpreter must link without the scene, the text, the sound or the screens.
#include "script/ScenarioSystem.h"

int main() {
    ScenarioSystem system;
    return system.State().nextStatement < 0 ? 1 : 0;
}
