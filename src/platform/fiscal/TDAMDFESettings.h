#pragma once

// Printing settings of the DAMDFE.

#include <QString>

class TDAMDFESettings {
public:
    QString LogotipoEmitente;  // image file of the emitter's logo
};
