#pragma once

// Enumerations of the report model and the conversion of its units to points.

namespace report {

enum class BandKind {
    Title,         // once, at the top of the first page
    PageHeader,    // at the top of every page
    ColumnHeader,  // under the page header on every page
    GroupHeader,
    Detail,     // once per record of the report's pipeline
    SubDetail,  // after its master band, once per record of its own pipeline
    GroupFooter,
    Summary,    // once, after the last record
    PageFooter  // at the bottom of every page
};

enum class PaperSize { A4, Letter, Legal, Custom };
enum class Orientation { Portrait, Landscape };

// The unit of the geometry of bands and components; page size and margins are in mm.
enum class Units { Millimetres, Inches, ScreenPixels, Points };

enum class SysDataKind {
    PageNumber,
    PageCount,
    PageNofM,  // DisplayFormat "%1 de %2" by default
    Date,
    Time,
    DateTime,      // the moment the report was prepared
    RecordNumber,  // of the report's pipeline, from 1
    RecordCount,
    ReportTitle
};

enum class CalcKind { Sum, Count, Minimum, Maximum, Average };

enum class ShapeKind {
    Rectangle,
    RoundRect,
    Ellipse,
    HorLine,   // across the middle of the box
    VertLine,  // down the middle of the box
    TopLine,
    BottomLine,
    LeftLine,
    RightLine,
    TopAndBottom,
    LeftAndRight
};

// The formats the report's own preview saves in.
enum class SaveFormat { Pdf };

enum class BarcodeKind { Code128, Interleaved2of5, QRCode };

// Points (1/72 inch) per unit.
inline double pointsPerUnit(Units units) {
    switch (units) {
    case Units::Millimetres: return 72.0 / 25.4;
    case Units::Inches: return 72.0;
    case Units::ScreenPixels: return 72.0 / 96.0;
    case Units::Points: return 1.0;
    }
    return 1.0;
}

inline double mmToPoints(double mm) {
    return mm * 72.0 / 25.4;
}

}  // namespace report
