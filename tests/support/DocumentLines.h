#pragma once
// An XML document as one line per node, as the conforming reader reads it, for comparing two
// documents node by node.
#include <QByteArray>
#include <string>
#include <vector>

namespace mapanalyzer::test {

// Depth, kind, name, value and attributes of every node in document order; a text of blanks
// alone is layout and left out, as are the XML declaration and the DOCTYPE. Fails the calling
// test (and gives nothing) for bytes that are not well-formed.
std::vector<std::string> documentLines(const QByteArray &bytes, const std::string &encoding = "UTF-8");

} // namespace mapanalyzer::test
