#pragma once
#include "map/ConformingXmlReader.h"
#include "map/MapOutline.h"

#include <QByteArrayView>
#include <optional>

namespace mapanalyzer {

// Fills `outline` from the conforming reader's events over the bytes, read in `outline.encoding`:
// the views and primitives the walk reads, their start-tag places and the clean-up's removals.
// Gives the fault of bytes that are not well-formed.
std::optional<XmlFault> buildOutline(QByteArrayView bytes, MapOutline &outline, const OutlineProgress &progress);

} // namespace mapanalyzer
