/*
 * Builds one text from the entries a repair left in fromEntities: a heading, then a line for each
 * in list order, worded by whether the object's identifier is missing or cannot be changed.
 */
#include "IdsLeftNote.h"

#include "repair/ObjectIdRepair.h"

namespace mapanalyzer {

std::optional<QString> idsLeftNote(const ObjectIdRepairResult &repair)
{
    if (repair.fromEntities.empty())
        return std::nullopt;
    QString note = QStringLiteral("Не все идентификаторы объектов удалось заменить:");
    for (const EntityObjectId &kept : repair.fromEntities) {
        // The line break leads each entry, so the note does not end with one.
        note += QStringLiteral("\nстрока %1: ").arg(kept.line);
        note += kept.missing
            ? QStringLiteral("объект без идентификатора взят из сущности DTD карты, и дать ему идентификатор здесь нельзя")
            : QStringLiteral("идентификатор «%1» взят из сущности DTD карты и не может быть изменён здесь").arg(kept.id);
    }
    return note;
}

} // namespace mapanalyzer
