#pragma once

// Printing settings of the DACTE.

#include <QString>

class TDacteSettings {
public:
    QString LogotipoEmitente;  // image file of the emitter's logo
};
