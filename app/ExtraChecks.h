#pragma once
#include "analysis/rules/RuleRegistry.h"

namespace mapanalyzer {

// "Дополнительные проверки": whether the window's runs also check the rules that are off by
// default, kept between sessions in the user's settings as RecentFolders keeps its folders.
namespace ExtraChecks {

bool remembered();
void remember(bool on);
// The rules a run checks with the extra checks on or off.
inline RuleSet rules(bool on) { return on ? allRules() : defaultRules(); }

} // namespace ExtraChecks

} // namespace mapanalyzer
