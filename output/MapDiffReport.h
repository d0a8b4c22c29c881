#pragma once
#include <ostream>
#include <string>

namespace mapanalyzer {

struct MapComparison;

// Which parts of a comparison a writer shows.
struct DiffSections {
    bool views = true;
    bool primitives = true;
    bool findings = true;
};

// The comparison as the report's tree: one node a line, two blanks a level, in Russian.
void writeDiffText(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections = {});
// The comparison as one JSON object (the README's "mapcheck diff" schema).
void writeDiffJson(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections = {});
// One self-contained page in Russian: the files, the counts, a section per view with its
// changes, and the new and fixed findings as a table.
void writeDiffHtml(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections = {});
// `NEW:LINE:COL: note: ...` per changed view and primitive, `warning:` per new finding, at
// their places in the new map (1:1 where none is known).
void writeDiffLines(std::ostream &out, const MapComparison &diff, const std::string &newFile,
                    DiffSections sections = {});

} // namespace mapanalyzer
