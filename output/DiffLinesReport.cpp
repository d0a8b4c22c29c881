/*
 * Prints the comparison as one line per change, in the "file:line:column: word: text" form that
 * compilers use for their messages. Views come first, then primitives, both as notes, and new
 * findings follow as warnings; fixed and unchanged findings are not printed. Each line names the
 * new file.
 */
#include "output/DiffLinesReport.h"

#include "output/DiffWording.h"
#include "output/TextEscape.h"

namespace mapanalyzer {

namespace {

void noteLine(std::ostream &out, const std::string &file, SourcePlace place, std::string_view word,
              const std::string &text)
{
    // An unknown place becomes 1:1, so the line keeps its form and tools that parse it still find
    // two numbers.
    out << escapedPlaceFile(file) << ':' << (place.known() ? place.line : 1) << ':' << (place.known() ? place.column : 1)
        << ": " << word << ": " << escapedText(text) << '\n';
}

} // namespace

void writeDiffLines(std::ostream &out, const MapComparison &diff, const std::string &newFile,
                    DiffSections sections)
{
    if (sections.views)
        for (const ViewChange &v : diff.views)
            for (const std::string &text : viewChangeLines(v))
                noteLine(out, newFile, v.place, "note", text);
    if (sections.primitives)
        for (const PrimitiveChange &c : diff.primitives)
            noteLine(out, newFile, c.place, "note", primitiveChangeLineInView(c));
    if (sections.findings)
        for (const FindingChange &f : diff.findings)
            if (f.state == FindingChange::State::New)
                noteLine(out, newFile, f.finding.locations.empty() ? SourcePlace{} : f.finding.locations.front().place,
                         "warning", findingLine(f.finding));
}

} // namespace mapanalyzer
