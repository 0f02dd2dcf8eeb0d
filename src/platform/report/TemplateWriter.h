#pragma once

// Writes a report as a template of our own JSON format, the one TemplateReader reads (its
// header shows the format): what the writer gives, the reader turns into an equal report.
// Bands, groups and components keep their names; pipelines are written by their
// pipelineName, pictures as PNG data beside their file name. Handlers set in code are not
// part of a template.

#include <QByteArray>

namespace report {

class Report;

class TemplateWriter {
public:
    // The template's text in UTF-8; indented for people to read when `indent` is 0 or more.
    QByteArray write(const Report& report, int indent = -1) const;
};

}  // namespace report
