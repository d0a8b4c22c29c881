#include "SavedMapToolTip.h"

#include <QFileInfo>
#include <QString>

namespace mapanalyzer {

namespace {

// The line of the section that words the clean-up's repairs; kNone when the run had none.
ReportTree::NodeId repairsLine(const RunResult &result)
{
    for (const auto &[rule, line] : result.findingLinks.sections)
        if (rule->layout == SectionLayout::Repairs)
            return line;
    return ReportTree::kNone;
}

} // namespace

void describeSave(ReportTree &tree, const RunResult &result)
{
    const ReportTree::NodeId repairs = repairsLine(result);
    if (!result.repairsWritten || repairs == ReportTree::kNone)
        return;
    const std::string backup = QFileInfo(QString::fromStdString(result.backupPath)).absoluteFilePath().toStdString();
    tree.setToolTip(repairs, "Карта сохранена: " + result.savedMapPath + "\nРезервная копия: " + backup);
}

} // namespace mapanalyzer
