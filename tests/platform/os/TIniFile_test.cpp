/*
 * Reads and edits an INI file through TIniFile and compares the whole file text afterwards, so a
 * change to a line that was not addressed shows up. The fixture writes the sample configuration in
 * the ANSI encoding and decodes it the same way when reading it back. Each test works on its own
 * temporary folder, and a write has to reach the disk at once, because the contents are read while
 * the TIniFile object is still alive.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/rtl/Encoding.h"
#include "platform/os/TIniFile.h"

namespace {

class IniFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialized from dir, so it must stay declared after it.
    QString file = dir.filePath(QStringLiteral("nfeConfig.ini"));

    // The files the Windows installation left are in its ANSI code page.
    void write(const QString& text)
    {
        // The file object closes at the end of this helper, which flushes the text before a
        // TIniFile opens the file. A failed ASSERT here leaves only the helper, not the test that
        // called it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtl::encode(text, rtl::Encoding::Ansi));
    }
    QString contents() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? rtl::decode(f.readAll(), rtl::Encoding::Ansi) : QString();
    }
};

// The sample mixes what the tests rely on: spaces around one equals sign, a quoted value ending in
// a space, a comment inside a section and a blank line between sections.
const QString kConfig = QStringLiteral(
    "; configuração do componente\r\n"
    "[NFe]\r\n"
    "CNPJ = 11222333000181\r\n"
    "Caminho=C:\\Quorvida\\nfe\r\n"
    "Senha=\"com espaço \"\r\n"
    "\r\n"
    "[Servidor]\r\n"
    "; homologação\r\n"
    "Porta=8080\r\n");

} // namespace

TEST_F(IniFile, ReadsCaseInsensitivelyWithPlainValues)
{
    write(kConfig);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("nfe"), QStringLiteral("cnpj"), QString()), QStringLiteral("11222333000181"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("Caminho"), QString()), QStringLiteral("C:\\Quorvida\\nfe"));
    // The quotes are dropped but the space before the closing one is part of the value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("Senha"), QString()), QStringLiteral("com espaço "));
    EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("Falta"), QStringLiteral("padrão")), QStringLiteral("padrão"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SERVIDOR"), QStringLiteral("porta"), 0), 8080);
    // The value is a path and not a number, so the default 7 comes back.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("NFe"), QStringLiteral("Caminho"), 7), 7);
    // Any doubt about 8080 as a boolean is settled here: a number other than 0 reads as true.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Servidor"), QStringLiteral("Porta"), false));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Servidor"), QStringLiteral("; homologação")));

    QStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("NFe"), QStringLiteral("Servidor")}));
    // The list still holds the section names from the call above; they must be replaced, not added
    // to.
    ini.ReadSection(QStringLiteral("nfe"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("CNPJ"), QStringLiteral("Caminho"), QStringLiteral("Senha")}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("servidor")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("MDFe")));
}

TEST_F(IniFile, WritesKeepEveryOtherLine)
{
    write(kConfig);
    TIniFile ini(file);
    // The key is absent, so the write happens. Its line goes after the last key of the section and
    // before the blank line, not after it.
    if (!ini.ValueExists(QStringLiteral("NFe"), QStringLiteral("IntervaloConsulta")))
        ini.WriteString(QStringLiteral("NFe"), QStringLiteral("IntervaloConsulta"), QStringLiteral("5000"));
    // The rewritten line keeps the file's spelling of the key, CNPJ, but loses the spaces around
    // the equals sign.
    ini.WriteString(QStringLiteral("nfe"), QStringLiteral("cnpj"), QStringLiteral("99"));
    // A section that does not exist is added at the end of the file together with its key.
    ini.WriteInteger(QStringLiteral("Novo"), QStringLiteral("NumeroTentativas"), 2);
    EXPECT_EQ(contents(), QStringLiteral("; configuração do componente\r\n"
                                         "[NFe]\r\n"
                                         "CNPJ=99\r\n"
                                         "Caminho=C:\\Quorvida\\nfe\r\n"
                                         "Senha=\"com espaço \"\r\n"
                                         "IntervaloConsulta=5000\r\n"
                                         "\r\n"
                                         "[Servidor]\r\n"
                                         "; homologação\r\n"
                                         "Porta=8080\r\n"
                                         "[Novo]\r\n"
                                         "NumeroTentativas=2\r\n"));
}

TEST_F(IniFile, EraseSectionAndDeleteKeyRemoveOnlyTheirLines)
{
    write(kConfig);
    TIniFile ini(file);
    ini.DeleteKey(QStringLiteral("NFE"), QStringLiteral("caminho"));
    // The comment inside the section goes with it, while the blank line above its header belongs
    // to NFe and stays. The untouched CNPJ line keeps its spaces.
    ini.EraseSection(QStringLiteral("servidor"));
    EXPECT_EQ(contents(), QStringLiteral("; configuração do componente\r\n"
                                         "[NFe]\r\n"
                                         "CNPJ = 11222333000181\r\n"
                                         "Senha=\"com espaço \"\r\n"
                                         "\r\n"));
}

TEST_F(IniFile, MissingFileReadsDefaultsAndIsCreatedOnWrite)
{
    TIniFile ini(dir.filePath(QStringLiteral("eDOC.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("Printer"), QString()), QString());
    ini.WriteString(QStringLiteral("NFe"), QStringLiteral("Printer"), QStringLiteral("PDF"));
    // A second object reads the file afresh, so the value can only have come from the disk.
    EXPECT_EQ(TIniFile(dir.filePath(QStringLiteral("eDOC.ini"))).ReadString(QStringLiteral("nfe"), QStringLiteral("printer"), QString()),
              QStringLiteral("PDF"));
}
