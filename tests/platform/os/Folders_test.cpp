#include <gtest/gtest.h>

#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"

// Values from a reply or the database become part of a file name only when they are what
// they claim to be: digits, as many as the kind of value has.
TEST(Folders, OnlyDigitsOfTheRightLengthGoIntoAFileName) {
    const QString chave = QStringLiteral("41261211222333000181580010000005011000005015");
    EXPECT_EQ(os::digitsForFileName(chave, 44, 44, QStringLiteral("Chave de acesso")), chave);
    EXPECT_EQ(os::digitsForFileName(QStringLiteral("501"), 1, 9, QStringLiteral("Número")), "501");
    for (const QString& v :
         {QString(), QStringLiteral("../../etc/passwd"), chave.left(43), chave + QLatin1Char('1'),
          chave.left(40) + QStringLiteral("/../"), chave.left(43) + QChar(0x0665), QStringLiteral("1234567890")}) {
        try {
            os::digitsForFileName(v, 44, 44, QStringLiteral("Chave de acesso"));
            ADD_FAILURE() << v.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.startsWith(QLatin1String("Valor inválido para nome de arquivo (Chave de acesso)")))
                << e.Message.toStdString();
        }
    }
}
