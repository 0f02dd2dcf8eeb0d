#pragma once

// Titles and folders shared by the slip tests.

#include <memory>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "billing/slip/cbCobranca.h"
#include "platform/rtl/TDateTime.h"

namespace sliptest {

// A title of `banco` with every field the bank rules read filled with digits of their width,
// due 2013-02-19, value 178,32.
inline std::unique_ptr<TcbTitulo> titulo(const QString& banco)
{
    auto t = std::make_unique<TcbTitulo>();
    TcbContaBancaria& c = t->Cedente.ContaBancaria;
    c.Banco.SetCodigo(banco);
    c.CodigoAgencia = "1234";
    c.DigitoAgencia = "5";
    c.PostoAgencia = "05";
    c.NumeroConta = "123456";
    c.DigitoConta = "7";
    c.TipoContrato = "12";
    c.NumeroContrato = "1234567";
    c.DigitoContrato = "8";
    t->Cedente.CodigoCedente = "1234567";
    t->Cedente.DigitoCodigoCedente = "8";
    t->Cedente.CodigoConvenio = "123456";
    t->Cedente.CodigoEmpresaBanco = "12345678";
    t->Cedente.Nome = "Transportes Kevra Ltda";
    t->Carteira = "09";
    t->NossoNumero = "12345678";
    t->Parcela = "1";
    t->DataJuliana = "0503";
    t->DataDocumento = EncodeDate(2013, 2, 1);
    t->DataVencimento = EncodeDate(2013, 2, 19);
    t->ValorDocumento = 178.32;
    return t;
}

// A folder of the test's own under the build tree, removed with the object.
struct Pasta {
    QTemporaryDir dir{QDir(QStringLiteral(KEVRA_BINARY_DIR)).filePath(QStringLiteral("slip-test-XXXXXX"))};
    QString arquivo(const QString& nome) const { return dir.filePath(nome); }
};

}  // namespace sliptest
