// libFuzzer target: arbitrary bytes through the script tokenizer, the command
// parser of every statement and the variable table reader. Build with
// -fsanitize=fuzzer,address,undefined.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "script/ParsedCommand.h"
#include "script/ScriptStore.h"
#include "script/VariableStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto cmd = std::make_unique<ParsedCommand>();
    static auto vars = std::make_unique<VariableStore>();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ScriptStore store;
    store.Tokenize(text);
    for (const std::string& s : store.Statements()) {
        if (!s.empty() && s[0] == '<') cmd->Parse(s);
    }
    cmd->Parse(text);
    vars->LoadTable(text);
    for (int i = 0; i < vars->Count(); ++i) vars->Evaluate(vars->At(i).name);
    return 0;
}
