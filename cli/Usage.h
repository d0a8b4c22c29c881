#pragma once

namespace mapanalyzer {

inline constexpr const char *kUsage = R"usage(Usage: mapcheck [OPTIONS] [FILE...]

Analyses map files as the window's "Выполнить" does and prints the report.
FILE defaults to ..\settings\map.conf (a backslash separates folders); "-" reads one map
from standard input. Several files are analysed in parallel, each on its own, and reported
in the order given; a map that fails does not stop the others. Names of a file already
named (./map.conf after map.conf) are skipped: the file runs once.

Options (an option's value may also follow "=", as in --format=json):
  --format FORMAT     text (default): the report tree, one node per line, indented two
                      blanks per level, then the two counters; several maps each headed
                      by "==> FILE <==".
                      json: one object {"primitives": N, "unbound": N, "fixObjId": B,
                      "tree": [{"text": T, "children": [...]}, ...], "findings": [...]};
                      each finding {"rule", "level", "message", "locations": [{"kind",
                      "view", "objectId", "type", "typeName", "tag", "x", "y", ["width",
                      "height",] "line", "column"}]}. Several maps: an array of such
                      objects, each led by "file" ({"file", "error"} for a failed map).
                      sarif: a SARIF 2.1.0 log, one run with every map's results.
                      lines: one line per primitive or view involved,
                        FILE:LINE:COL: warning: MESSAGE (view V, object ID, tag T) [rule-id]
                      a place whose line is not known is given as 1:1.
                      html: one self-contained page, a section per map, with the report
                      tree, the counts and a findings table to sort and filter.
  --summary           the counts per rule only ("rule-id: N"; JSON {"counts": {...}}).
  --log               with --format json: add "log", the hidden log (the first line is "mmo1").
  --disable RULES     leave out these rules (comma-separated): they neither print nor count.
                      Rules: duplicate-tag, unbound-tag, stacked-primitives,
                      duplicate-object-id, repaired-view-reference, unlinked-view.
  --write-baseline F  record the findings shown in F (by map, rule, view, object id and tag,
                      and how often, not by line, so edits elsewhere keep it valid); maps
                      are named relative to F's folder. F is replaced as one step.
                      With several maps, F holds all of them. F must be a new file or an
                      earlier baseline: a map of the call, another file, a folder, a device
                      or a pipe is refused before anything is read or written.
  --baseline F        compare with the findings recorded in F: each finding is marked new
                      or known ("new"/"known" lines after the text report, "(new)"/"(known)"
                      in lines, "baseline" in JSON, baselineState in SARIF, a column in HTML)
                      and only new ones count for the exit status.
  --dry-run           analyse only: the clean-up of faulty view references is not saved
                      and no backup is written; with --fix-ids, FILE is not changed. A map
                      from standard input, a pipe or a device is read once and always
                      analysed only.
  --fix-ids           first give every repeated, empty or missing object identifier in
                      FILE a fresh GUID (the FixObjID repair, after a backup beside the
                      map; the count and a line per identifier go to standard error),
                      then run.
  --signals           print the signal index instead of the report: one row per use
                      (signal, type GUID, type name, view), CSV, or JSON with --format json.
  --version           print mapcheck's version.
  --help              show this text.

A run that finds faulty view references backs the map up to the folder "backup" beside it
(a new file, never one replaced) and saves the repaired map, as the window does; --dry-run
prevents it. A read-only map (not writable for this user, or without any write permission
bit) is never changed: it is analysed as with --dry-run, and standard error says so. A map
that is not well-formed XML is neither analysed nor changed: the message gives the line and
column of the fault.

Exit status: 0 the run completed and the sections 1-4 and 6 of "Обнаруженные неточности"
are all 0 (rules left out by --disable, and with --baseline known findings, not counted);
1 it completed with findings; 2 it could not complete, an option was wrong, or the output
could not be written (the message goes to standard error; a missing file gives
"Файл карты не найден"). With several maps, the worst of them.
)usage";

} // namespace mapanalyzer
