#pragma once

// Captions carry the VCL's "&" accelerator ("&Novo"); "&&" is a literal ampersand.

#include <QString>

namespace vcl {

// The caption as shown where no mnemonic is drawn: "&Novo" -> "Novo", "A && B" -> "A & B".
QString stripAccelerator(const QString& caption);

}  // namespace vcl
