#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// A file read as plain text lines, outside the XML document. Reading and writing back gives
// every byte that was not deliberately changed, apart from line ends, which become CR LF.
struct TextLineFile {
    // Other: a single-byte code page that Qt's codec of the name `codec` reads and writes.
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1251, Other };

    Encoding encoding = Encoding::Utf8;
    std::string codec; // with Other
    bool byteOrderMark = false;
    std::vector<QString> lines; // without their line ends

    // The encoding is the one the map's XML reading chooses (sniffXmlEncoding): a byte order
    // mark, else the declaration, else UTF-8. Lines end at CR LF, a lone CR or a lone LF; a
    // final line end adds no empty line. Throws MapError for UTF-16 text with an odd number of
    // bytes and for an encoding that cannot be read.
    static TextLineFile decode(const QByteArray &bytes);
    // The encoding read, its byte order mark when it had one, CR LF after every line.
    // Throws MapError for a character the encoding cannot hold.
    QByteArray encode() const;

    // Throws MapError naming the file and the cause.
    static TextLineFile read(const std::string &mapPath);

    // The lines holding at least one of the ASCII `keywords`, in file order and decoded as
    // decode() decodes them; other lines are not decoded at all, which on a large map saves
    // nearly all the work. `searched`, when given, hears how many bytes from the start the
    // search is done with: it reads none of them again.
    static std::vector<QString> linesContaining(const QByteArray &bytes, std::span<const std::string_view> keywords,
                                                std::atomic<qsizetype> *searched = nullptr);
    // Replaces the file atomically; on failure the file is left as it was.
    void write(const std::string &mapPath) const;
};

// A file's whole text, line ends included, decoded as TextLineFile::decode decodes it;
// encode() gives back every byte that was not deliberately changed.
struct TextFile {
    TextLineFile::Encoding encoding = TextLineFile::Encoding::Utf8;
    std::string codec; // with Other
    bool byteOrderMark = false;
    QString text;

    // Throws MapError for UTF-16 text with an odd number of bytes.
    static TextFile decode(const QByteArray &bytes);
    // Throws MapError for a character the encoding cannot hold.
    QByteArray encode() const;
};

} // namespace mapanalyzer
