#pragma once
#include "output/MapReport.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A run's report saved to a file in one of the command-line tool's formats, by the same writers,
// so that the window's file and the tool's output never differ.
enum class ReportFileFormat { Text, Json, Html, Sarif };

struct ReportFileType {
    ReportFileFormat format;
    QString filter; // the save dialog's entry, e.g. "JSON (*.json)"
    QString suffix; // without the dot
};

const std::vector<ReportFileType> &ReportFileTypes();
// The type whose dialog entry this is; the first (text) for an unknown one.
const ReportFileType &ReportFileTypeOf(const QString &filter);

QByteArray ReportFileBytes(mapanalyzer::MapReport report, ReportFileFormat format);
// Replaces the file as one step, so a failure leaves any earlier file whole; throws MapError.
void SaveReportFile(const QString &path, mapanalyzer::MapReport report, ReportFileFormat format);
