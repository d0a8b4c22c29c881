/*
 * Prints a comparison as plain text: a heading with both escaped file names, then one escaped line
 * per node visited by forEachDiffLine.
 */
#include "output/DiffTextReport.h"

#include "output/DiffTree.h"
#include "output/TextEscape.h"

namespace mapanalyzer {

void writeDiffText(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections)
{
    out << "Сравнение карт: " << escapedFileName(oldFile) << " → " << escapedFileName(newFile) << '\n';
    forEachDiffLine(diff, sections, [&out](const DiffLine &line) {
        // Depth 0 gets two blanks, depth 2 gets six.
        out << std::string(2 * (line.depth + 1), ' ') << escapedText(line.text) << '\n';
    });
}

} // namespace mapanalyzer
