/*
 * Writes a view picture out as one SVG text in picture units and returns it as UTF-8. Small
 * helpers turn numbers, colours and texts into attribute values and build the element of a single
 * item; svgOf() joins these group by group. SVG paints in document order, so the order of the
 * groups is the stacking order: primitives, highlighted items, captions, stack badges, missing
 * links and last the legend. Text taken from the picture passes through escaped() before it goes
 * in.
 */
#include "SvgPicture.h"

#include "PictureLegend.h"

#include <QString>

namespace mapanalyzer {

namespace {

// Text for an attribute or element: markup characters escaped, and the characters XML 1.0
// cannot carry at all dropped.
QString escaped(const QString &text)
{
    // One pass over the UTF-16 units, so the ampersand of an inserted entity is not escaped again.
    // The halves of a surrogate pair match no test and go through in order, which keeps characters
    // above U+FFFF whole.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '&')
            out += QStringLiteral("&amp;");
        else if (u == '<')
            out += QStringLiteral("&lt;");
        else if (u == '>')
            out += QStringLiteral("&gt;");
        else if (u == '"')
            out += QStringLiteral("&quot;");
        else if (u == '\'')
            out += QStringLiteral("&apos;");
        else if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        else
            out += c;
    }
    return out;
}

// QString::number() ignores the locale, so the decimal mark is a point, as SVG needs. Ten
// significant digits also hide rounding noise: 0.1 + 0.2 comes out as 0.3.
QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// The form #rrggbb drops alpha, which is why the highlight group writes its opacity separately.
QString colour(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// Leaves the start tag open, so that element() can still add attributes before titled() closes it.
// A marker's box is square, and half its width is the radius.
QString shape(const PictureItem &item)
{
    const QRectF &b = item.box;
    if (item.marker)
        return QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\"")
            .arg(number(b.center().x()), number(b.center().y()), number(b.width() / 2));
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"")
        .arg(number(b.x()), number(b.y()), number(b.width()), number(b.height()));
}

QString titled(const ViewPicture &picture, const PictureItem &item)
{
    return QStringLiteral("><title>") + escaped(picture.toolTip(item))
        + QStringLiteral("</title></");
}

QString element(const ViewPicture &picture, const PictureItem &item, const QString &attributes = {})
{
    // Must make the same choice as shape(), or the end tag would not match the start tag.
    const QString name = item.marker ? QStringLiteral("circle") : QStringLiteral("rect");
    return QStringLiteral("  ") + shape(item) + attributes + titled(picture, item) + name + QStringLiteral(">\n");
}

// The legend in a strip below the picture, in the picture's units: a row per mark the picture
// holds, then a scale bar of a round length.
QString legend(const ViewPicture &picture, const QRectF &strip, double row)
{
    QString out = QStringLiteral("<g id=\"legend\" font-size=\"%1\" dominant-baseline=\"central\">\n").arg(number(row * 0.7));
    const double x = strip.x() + row / 2;
    // With 3 entries the rows start at 0.5, 1.5 and 2.5 rows and the scale is centred at 4, which
    // leaves half a row below it in the 5 rows svgOf() sets aside.
    double y = strip.y() + row / 2;
    const PictureLegend key(picture);
    for (const PictureLegend::Entry &entry : key.entries()) {
        QString mark;
        switch (entry.mark) {
        case PictureLegend::Mark::Found:
            mark = QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>")
                       .arg(number(x + row * 0.4), number(y + row / 2), number(row * 0.35), colour(PictureColours::highlight));
            break;
        case PictureLegend::Mark::Other:
            mark = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" stroke=\"%6\"/>")
                       .arg(number(x), number(y + row * 0.2), number(row * 0.8), number(row * 0.6), colour(PictureColours::fill),
                            colour(PictureColours::outline));
            break;
        case PictureLegend::Mark::Stack:
            mark = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>")
                       .arg(number(x), number(y + row * 0.2), number(row * 0.8), number(row * 0.6), number(row * 0.3),
                            colour(PictureColours::badge));
            break;
        case PictureLegend::Mark::MissingLink:
            mark = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" stroke=\"%5\" "
                                  "stroke-dasharray=\"%6\"/>")
                       .arg(number(x), number(y + row * 0.2), number(row * 0.8), number(row * 0.6),
                            colour(PictureColours::missingLink), number(row * 0.15));
            break;
        }
        // The arg() call belongs to the text literal alone, so the finished mark is not searched
        // for place markers again. Text starts at 1.2 rows, clear of the marks, which end at 0.8
        // at most.
        out += QStringLiteral("  ") + mark + QStringLiteral("<text x=\"%1\" y=\"%2\">%3</text>\n")
                                                .arg(number(x + row * 1.2), number(y + row / 2), escaped(entry.text));
        y += row;
    }
    // The strip is in picture units, so the result is drawn as it is, and the bar is exactly as
    // long as the length its text is made from.
    const double length = PictureLegend::scaleLength(1, strip.width() / 5);
    out += QStringLiteral("  <path d=\"M%1 %2 h%3\" stroke=\"black\" stroke-width=\"%4\"/>"
                          "<text x=\"%5\" y=\"%2\">%6</text>\n")
               .arg(number(x), number(y + row / 2), number(length), number(row * 0.1), number(x + length + row / 2),
                    escaped(PictureLegend::scaleText(length)));
    return out + QStringLiteral("</g>\n");
}

} // namespace

QByteArray svgOf(const ViewPicture &picture)
{
    const QRectF &shown = picture.bounds;
    // The strip adds no width and the document is 1200 pixels wide, so a row is 30 pixels at that
    // size, however large the view is. The bounds need a width above zero, which makeViewPicture()
    // ensures through its margin.
    const double row = shown.width() / 40;
    const QRectF strip(shown.x(), shown.bottom(), shown.width(), row * static_cast<double>(PictureLegend(picture).entries().size() + 2));
    const QRectF b = shown | strip;
    QString svg;
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%1 %2 %3 %4\" width=\"%5\" height=\"%6\">\n")
               .arg(number(b.x()), number(b.y()), number(b.width()), number(b.height()))
               .arg(1200)
               .arg(qRound(1200 * b.height() / b.width()));
    svg += QStringLiteral("<title>Вид: ") + escaped(picture.viewName) + QStringLiteral("</title>\n");
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
               .arg(number(b.x()), number(b.y()), number(b.width()), number(b.height()),
                    colour(PictureColours::background));
    svg += QStringLiteral("<g id=\"primitives\" fill=\"%1\" stroke=\"%2\" stroke-width=\"1\" "
                          "vector-effect=\"non-scaling-stroke\">\n")
               .arg(colour(PictureColours::fill), colour(PictureColours::outline));
    // The items come with large boxes before small ones, and keeping that order lets a small
    // primitive stay visible on a panel.
    for (const PictureItem &item : picture.items)
        if (!item.highlighted) {
            const QString fill = item.marker ? QStringLiteral(" fill=\"%1\"").arg(colour(PictureColours::marker)) : QString();
            svg += element(picture, item, fill);
        }
    svg += QStringLiteral("</g>\n");
    svg += QStringLiteral("<g id=\"highlight\" fill=\"%1\" fill-opacity=\"%2\" stroke=\"%3\" stroke-width=\"2.5\">\n")
               .arg(colour(PictureColours::highlight), number(PictureColours::highlightFill.alphaF()),
                    colour(PictureColours::highlight.darker(130)));
    for (const PictureItem &item : picture.items)
        if (item.highlighted) {
            svg += element(picture, item);
            // A box of 30 by 40 with a ring radius of 10 gets a ring of radius 25 + 3.33, its half
            // diagonal plus a third of the ring radius; a small item gets the plain ring radius.
            const QRectF ring = picture.ringBox(item);
            svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"none\" stroke=\"%4\" stroke-width=\"3\"/>\n")
                       .arg(number(ring.center().x()), number(ring.center().y()), number(ring.width() / 2),
                            colour(PictureColours::highlight));
        }
    svg += QStringLiteral("</g>\n");
    svg += QStringLiteral("<g id=\"captions\" fill=\"%1\" font-size=\"%2\" dominant-baseline=\"central\">\n")
               .arg(colour(PictureColours::caption), number(picture.badgeRadius * 1.6));
    // A separate pass, so that no shape or ring of a later item covers a caption.
    for (const PictureItem &item : picture.items)
        if (item.highlighted && !item.caption.isEmpty()) {
            const QRectF ring = picture.ringBox(item);
            svg += QStringLiteral("  <text x=\"%1\" y=\"%2\">%3</text>\n")
                       .arg(number(ring.right() + picture.badgeRadius / 2), number(ring.center().y()), escaped(item.caption));
        }
    svg += QStringLiteral("</g>\n");
    svg += QStringLiteral("<g id=\"stacks\">\n");
    for (const PictureStack &stack : picture.stacks) {
        const QRectF badge = picture.badgeBox(stack);
        // Each arg() call fills the lowest markers left: the count takes %1, the next seven values
        // %2 to %8, the last four %9 to %12. The badge text goes in with the last call, so no
        // later one can mistake its characters for a marker.
        svg += QStringLiteral("  <g><title>Примитивов в одной точке: %1</title>"
                              "<rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\" rx=\"%6\" fill=\"%7\" stroke=\"%8\"/>"
                              "<text x=\"%9\" y=\"%10\" font-size=\"%11\" font-weight=\"bold\" fill=\"%8\" "
                              "text-anchor=\"middle\" dominant-baseline=\"central\">%12</text></g>\n")
                   .arg(stack.count)
                   .arg(number(badge.x()), number(badge.y()), number(badge.width()), number(badge.height()),
                        number(badge.height() / 2), colour(PictureColours::badge), colour(PictureColours::badgeText))
                   .arg(number(badge.center().x()), number(badge.center().y()), number(badge.height() * 0.6),
                        escaped(stack.badgeText()));
    }
    svg += QStringLiteral("</g>\n");
    svg += QStringLiteral("<g id=\"missing-links\" fill=\"none\" stroke=\"%1\" stroke-width=\"2\" stroke-dasharray=\"6 4\" "
                          "vector-effect=\"non-scaling-stroke\">\n")
               .arg(colour(PictureColours::missingLink));
    for (const PictureOutline &outline : picture.outlines) {
        const QRectF &o = outline.box;
        // %5 stands twice, so the caption serves as both tooltip and visible text. The text sets
        // its own fill and no stroke, because it would otherwise inherit the group's empty fill
        // and dashed stroke.
        svg += QStringLiteral("  <g><title>%5</title><rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>"
                              "<text x=\"%1\" y=\"%2\" dy=\"-0.3em\" font-size=\"%6\" font-weight=\"bold\" fill=\"%7\" "
                              "stroke=\"none\">%5</text></g>\n")
                   .arg(number(o.x()), number(o.y()), number(o.width()), number(o.height()), escaped(outline.caption),
                        number(picture.badgeRadius * 1.6), colour(PictureColours::missingLink));
    }
    svg += QStringLiteral("</g>\n");
    svg += legend(picture, strip, row);
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

} // namespace mapanalyzer
