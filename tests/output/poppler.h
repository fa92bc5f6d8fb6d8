#pragma once
// The poppler tools (poppler-utils) on the PDF files the tests make: their standard output, and a
// field of pdfinfo's report.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace dp::test {

// Standard output of a poppler tool; empty when it failed.
inline QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A field of pdfinfo's report ("Pages", "Title"); empty when absent.
inline QString PdfInfo(const QString& pdf, const QString& field) {
    const QString report = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression line(QStringLiteral("^") + field + QStringLiteral(":[ \\t]*(.*)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(report);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace dp::test
