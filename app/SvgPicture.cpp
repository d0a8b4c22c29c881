#include "SvgPicture.h"

#include <QString>

namespace {

// Text for an attribute or element: markup characters escaped, and the characters XML 1.0
// cannot carry at all dropped.
QString escaped(const QString &text)
{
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

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

QString colour(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

QString shape(const PictureItem &item)
{
    const QRectF &b = item.box;
    if (item.marker)
        return QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\"")
            .arg(number(b.center().x()), number(b.center().y()), number(b.width() / 2));
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"")
        .arg(number(b.x()), number(b.y()), number(b.width()), number(b.height()));
}

QString titled(const PictureItem &item)
{
    return QStringLiteral("><title>") + escaped(item.label + QLatin1Char('\n') + item.details)
        + QStringLiteral("</title></");
}

QString element(const PictureItem &item, const QString &attributes = {})
{
    const QString name = item.marker ? QStringLiteral("circle") : QStringLiteral("rect");
    return QStringLiteral("  ") + shape(item) + attributes + titled(item) + name + QStringLiteral(">\n");
}

} // namespace

QByteArray svgOf(const ViewPicture &picture)
{
    const QRectF &b = picture.bounds;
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
    for (const PictureItem &item : picture.items)
        if (!item.highlighted) {
            const QString fill = item.marker ? QStringLiteral(" fill=\"%1\"").arg(colour(PictureColours::marker)) : QString();
            svg += element(item, fill);
        }
    svg += QStringLiteral("</g>\n");
    svg += QStringLiteral("<g id=\"highlight\" fill=\"%1\" fill-opacity=\"%2\" stroke=\"%3\" stroke-width=\"2.5\">\n")
               .arg(colour(PictureColours::highlight), number(PictureColours::highlightFill.alphaF()),
                    colour(PictureColours::highlight.darker(130)));
    for (const PictureItem &item : picture.items)
        if (item.highlighted) {
            svg += element(item);
            const QRectF ring = picture.ringBox(item);
            svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"none\" stroke=\"%4\" stroke-width=\"3\"/>\n")
                       .arg(number(ring.center().x()), number(ring.center().y()), number(ring.width() / 2),
                            colour(PictureColours::highlight));
        }
    svg += QStringLiteral("</g>\n");
    svg += QStringLiteral("<g id=\"stacks\">\n");
    for (const PictureStack &stack : picture.stacks) {
        const QRectF badge = picture.badgeBox(stack);
        svg += QStringLiteral("  <g><title>Примитивов в одной точке: %1</title>"
                              "<circle cx=\"%2\" cy=\"%3\" r=\"%4\" fill=\"%5\" stroke=\"%6\"/>"
                              "<text x=\"%2\" y=\"%3\" font-size=\"%7\" font-weight=\"bold\" fill=\"%6\" "
                              "text-anchor=\"middle\" dominant-baseline=\"central\">%1</text></g>\n")
                   .arg(stack.count)
                   .arg(number(badge.center().x()), number(badge.center().y()), number(badge.width() / 2),
                        colour(PictureColours::badge), colour(PictureColours::badgeText), number(badge.height() * 0.6));
    }
    svg += QStringLiteral("</g>\n</svg>\n");
    return svg.toUtf8();
}
