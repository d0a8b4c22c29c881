/*
 * Turns the event stream of the XML reader into a list of strings, one per node, each beginning
 * with the node's depth. Character data is collected in a buffer, and the next markup event writes
 * it out before its own line, which keeps document order. Element starts and ends move the depth
 * that goes into each prefix.
 */
#include "support/DocumentLines.h"

#include "map/ConformingXmlReader.h"

#include <gtest/gtest.h>

namespace mapanalyzer::test {
namespace {

class LineWriter final : public XmlEvents {
public:
    explicit LineWriter(std::vector<std::string> &lines) : lines_(lines) {}

    void startElement(const char *name, const char **attributes, const XmlCursor &) override
    {
        flushText();
        std::string line = prefix("element") + "<" + name + ">";
        // The array alternates names and values and ends with a null pointer, hence the step of
        // two.
        for (const char **a = attributes; *a; a += 2)
            line += std::string(" ") + a[0] + "=[" + a[1] + "]";
        lines_.push_back(line);
        ++depth_;
    }
    void endElement(const XmlCursor &) override
    {
        // Flushed before the depth drops, so trailing text keeps a child's depth: inside an
        // element at 0 it is written at 1.
        flushText();
        --depth_;
    }
    void characters(std::string_view text, const XmlCursor &) override { text_.append(text); }
    void startCdata() override { flushText(); }
    void endCdata() override
    {
        // startCdata has emptied the buffer, so it holds this section alone; a blank or empty
        // section still gets its line.
        lines_.push_back(prefix("cdata") + "<> [" + text_ + "]");
        text_.clear();
    }
    void comment(const char *text) override
    {
        flushText();
        lines_.push_back(prefix("comment") + "<> [" + text + "]");
    }
    void processingInstruction(const char *target, const char *data) override
    {
        flushText();
        lines_.push_back(prefix("pi") + "<" + target + "> [" + data + "]");
    }

private:
    std::string prefix(const char *kind) const { return std::to_string(depth_) + " " + kind + " "; }
    void flushText()
    {
        if (text_.find_first_not_of(" \t\r\n") != std::string::npos)
            lines_.push_back(prefix("text") + "<> [" + text_ + "]");
        text_.clear();
    }

    std::vector<std::string> &lines_;
    std::string text_;
    int depth_ = 0;
};

} // namespace

std::vector<std::string> documentLines(const QByteArray &bytes, const std::string &encoding)
{
    std::vector<std::string> lines;
    LineWriter writer(lines);
    if (const std::optional<XmlFault> fault = ConformingXmlReader::read(bytes, encoding, writer)) {
        ADD_FAILURE() << "not well-formed: " << fault->message();
        return {};
    }
    return lines;
}

} // namespace mapanalyzer::test
