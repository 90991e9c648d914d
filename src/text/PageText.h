// The text of a window's page as UTF-8, for the trace and the text hook.
//
// Characters in order; an inline icon as "{name}" (its row in the icon
// table; "{}" for a row the table does not have); with ruby, each reading
// follows its base as 《reading》. Line breaks stay as they are in the record.
#pragma once
#include <string>

#include "save/ScenarioRecords.h"

class IconTable;

std::string PageTextUtf8(const WindowTextRecord& rec, const IconTable* icons, bool withRuby);

// The text hook's entry for a completed page: "【speaker】" (when the page has
// one) and the text with ruby, carriage returns dropped, ended by a line
// break and an empty line. Nothing for a page without speaker and text.
std::string TextHookPage(const WindowTextRecord& rec, const IconTable* icons);

// The text hook's entry for a list choice: a line "［選択肢］", then one line
// per row that has a text, chosen rows as "・text" and headings as they are,
// and an empty line.
std::string TextHookChoice(const ChoiceEntry* rows, int count);
