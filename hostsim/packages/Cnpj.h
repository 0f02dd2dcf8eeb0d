#pragma once

// KEVRA_MAT.CNPJ(texto): 'S' when the text is a CNPJ whose two check digits are right
// (modulus 11 with the weights 5..2,9..2 and 6..2,9..2; a remainder below 2 gives 0), 'N'
// otherwise. Punctuation is ignored; anything but 14 digits, and 14 equal digits, is 'N'.

#include <QString>

namespace hostsim {

class Cnpj {
public:
    static void registerRoutines();
    static bool isValid(const QString& text);
};

}  // namespace hostsim
