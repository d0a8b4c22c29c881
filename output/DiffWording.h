#pragma once
#include "analysis/MapComparison.h"

#include <string>
#include <vector>

namespace mapanalyzer {

// The comparison's lines in Russian, worded once for every writer of `mapcheck diff` and for
// the comparison window. Texts are returned as the map gives them; each writer escapes them
// for its format.

// "Добавлен: …", "Удалён: …" or "Изменён: …: what changed; …", the primitive named by its
// type, id, first tag and position.
std::string primitiveChangeLine(const PrimitiveChange &change);
// The same, followed by " (вид VIEW)", for a line that stands outside its view's section.
std::string primitiveChangeLineInView(const PrimitiveChange &change);
// One line per change of the view: added or removed, else renamed and moved, as they apply.
std::vector<std::string> viewChangeLines(const ViewChange &change);
// The lines of every changed view, in the comparison's order.
std::vector<std::string> viewChangeLines(const MapComparison &diff);
// "[rule] message — what it is listed under (вид VIEW, id ID)"; the levels of a listing by
// path ("type~id") joined by " / ".
std::string findingLine(const Finding &finding);

// "добавлено N, удалено N, изменено N": the primitives counted.
std::string primitiveCountsText(const ChangeCounts &counts);
// "VIEW: добавлено N, удалено N, изменено N".
std::string viewCountsLine(const std::string &view, const ChangeCounts &counts);
// "Виды: изменений N", N the number of view lines.
std::string viewsHeading(std::size_t lines);
// "Примитивы: добавлено N, удалено N, изменено N".
std::string primitivesHeading(const ChangeCounts &total);
// "Неточности: новых N, исправленных N, без изменений N".
std::string findingsHeading(const ChangeCounts &total);
// "Неточности: новых N, исправленных N": where the unchanged ones are not listed.
std::string newAndFixedFindingsHeading(const ChangeCounts &total);
// "Новые" or "Исправленные": the findings listed under it.
std::string findingStateHeading(FindingChange::State state);

} // namespace mapanalyzer
