#pragma once

// Reads a report template of our own JSON format (as kept in BLOB columns) into a report,
// replacing its bands and groups. The components it creates are owned by the report and
// keep the template's names, so handlers find them; pipelines are named by their
// pipelineName. Raises Exception naming the fault for a malformed template.
//
//   { "format": "kevra-report", "version": 1, "title": "...", "pipeline": "Q_Relatorio",
//     "page": { "paper": "A4", "orientation": "portrait", "units": "mm",
//               "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
//     "options": { "printIfEmpty": true, "firstPageHeader": true, "lastPageFooter": true },
//     "groups": [ { "name": "G1", "pipeline": "...", "field": "UF", "newPage": false,
//                   "reprintHeader": false } ],
//     "bands": [ { "name": "...", "kind": "detail", "height": 6, "autoStretch": false,
//                  "group": "G1", "master": "<band>", "pipeline": "...", "forceNewPage": false,
//                  "items": [ { "type": "label", "name": "...", "left": 0, "top": 0,
//                               "width": 40, "height": 5, "caption": "...", ... } ] } ] }
//
// Item types: label, dbText, memo, dbMemo, richText, sysData, calc, image, shape, line,
// barcode, region (with "items"), subReport (with "report": the same object without page).
// Paper "A4", "Letter", "Legal" or "Custom" with "width" and "height" in mm; units "mm",
// "inches", "pixels", "points". Components nest (regions, sub-reports) at most 32 levels deep.

#include <QByteArray>
#include <QList>

namespace report {

class Pipeline;
class Report;

class TemplateReader {
public:
    explicit TemplateReader(const QList<Pipeline*>& pipelines);
    void read(Report& report, const QByteArray& json);

private:
    QList<Pipeline*> pipelines_;
};

}  // namespace report
