// The fill of the slip title from the title row: beneficiary and accounts, portfolio, values,
// the observation with its placeholders, the fixed instruction blocks, payer, guarantor,
// delivery receipt, the eight stored instruction lines and the PIX settings.

#include <cmath>

#include "billing/forms/U_EdocImpressaoBoleto.h"
#include "billing/forms/CamposBoleto.h"
#include "billing/slip/cbCobranca.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "shared/Rotinas.h"
#include "shared/U_KEVRA.h"

using boletos::campo;
using boletos::dataCampo;
using boletos::numero;
using boletos::texto;

namespace {

// Money into the four-decimal properties.
Currency dinheiro(double valor) {
    // std::round goes to the nearest ten-thousandth, with halves moving away from zero: 12.34567
    // becomes 12.3457.
    return Currency(std::round(valor * 10000.0) / 10000.0);
}

// A number of the text written with `digitos` digits (zeros in front).
QString comDigitos(const QString& valor, int digitos) {
    // Text that is not a number counts as 0 and a fraction is cut off. Zeros already in front are
    // dropped by the conversion and put back by the padding, so with 9 digits "0000123456" becomes
    // "000123456". A number longer than `digitos` is kept whole, not shortened.
    const QString d = QString::number(qlonglong(StrToFloatDef(Trim(valor), 0)));
    return d.rightJustified(digitos, QLatin1Char('0'));
}

// A guarantor's document: the digits read as one number, at least 14 digits; fifteen zeros
// when the text has no digit.
QString DocumentoAvalista(const QString& texto) {
    QString digitos;
    for (QChar c : texto)
        if (c.isDigit())
            digitos += c;
    // This case has to come first: the padding below would turn an empty string into fourteen
    // zeros, not fifteen.
    if (digitos.isEmpty())
        return QString(15, QLatin1Char('0'));
    // Stops at one digit, so "000" ends as "0" and then as fourteen zeros. A longer text with
    // zeros in front shrinks before it is padded: "00123" becomes "123" and then "00000000000123".
    while (digitos.size() > 1 && digitos.startsWith(QLatin1Char('0')))
        digitos.remove(0, 1);
    return digitos.rightJustified(14, QLatin1Char('0'));
}

// Runs a query that has a TITULO parameter and returns the first column of its first row, or an
// empty string when there is no row. With several related rows the ORDER BY of the caller's SQL
// decides which one counts. Errors are not caught here; they reach `passo` in
// SubstituirMarcadores.
QString primeiroValor(const char* sql, double titulo) {
    auto q = NovaConsulta({QString::fromUtf8(sql)});
    q->ParamByName(QStringLiteral("TITULO"))->SetAsFloat(titulo);
    q->Open();
    return q->IsEmpty() ? QString() : q->Fields().at(0)->AsString();
}

}  // namespace

// Works on its own copy of the observation and runs the steps one after the other, so text put in
// by one step is also searched by the later ones. Besides returning the text it sets
// ObservacaoValorAbatimento and ObservacaoDiasProtesto, which PreencherBoleto reads afterwards.
QString TF_eDocImpressaoBoleto::SubstituirMarcadores(QString obs, int OpcaoValor) {
    TQuery* Q = Q_Impressao_Boleto_Laser;
    const double titulo = numero(Q, "SEQUENCIAL_TITULO_RECEBER");
    // PreencherBoleto must have stored the bank's setting in cbBoleto before the call. With 1 the
    // rebate and protest placeholders become whole sentences; with other values they become the
    // bare value.
    const int flag = cbBoleto->GeraObsevacaoPadraoVariaveis;
    // Each routine replaces its placeholders; one that fails leaves the text as it was.
    const auto passo = [&obs](const std::function<QString(QString)>& f) {
        // `f` gets a copy and `obs` is assigned only after it returns, so a step with several
        // placeholders replaces all of them or none.
        try {
            obs = f(obs);
        } catch (const Exception&) {
        }
    };
    // The query runs even if the text lacks the placeholder, because the replacement is worked out
    // before the search. A title with no related invoice gets an empty string there.
    passo([&](QString s) {
        return s.replace(
            QStringLiteral("<numero nota>"),
            primeiroValor("SELECT N.NOTA_SAIDA FROM KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R,"
                          " KEVRA_MAT.NOTA_SAIDA N WHERE R.SEQUENCIAL_TITULO_RECEBER = :TITULO"
                          " AND N.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA ORDER BY R.ID_RELACIONAMENTO",
                          titulo));
    });
    passo([&](QString s) {
        return s.replace(QStringLiteral("<numero pedido>"),
                         primeiroValor("SELECT P.NUMERO_PEDIDO FROM KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R,"
                                       " KEVRA_VEN.PEDIDO P WHERE R.SEQUENCIAL_TITULO_RECEBER = :TITULO"
                                       " AND P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO ORDER BY R.ID_RELACIONAMENTO",
                                       titulo));
    });
    passo([&](QString s) {
        // Both codes belong to one step: if the second query fails, the client code replaced here
        // is lost too and both placeholders stay in the text.
        s.replace(QStringLiteral("<codigo cliente>"),
                  primeiroValor(
                      "SELECT CODIGO_CLIENTE FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO",
                      titulo));
        return s.replace(
            QStringLiteral("<codigo agente>"),
            primeiroValor(
                "SELECT CODIGO_REPRESENTANTE FROM KEVRA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO",
                titulo));
    });
    passo([&](QString s) {
        // Must look at the text before the replacement removes the placeholder. PreencherBoleto
        // uses the flag to leave DescontoAbatimento at zero when the observation already deals
        // with the rebate.
        ObservacaoValorAbatimento = s.contains(QStringLiteral("<valor abatimento>")) ? 1 : 0;
        const double abatimento = numero(Q, "DESCONTO_ABATIMENTO");
        QString valor;
        // Without the flag the amount is printed even when it is zero. With the flag at 1 the
        // sentence needs a rebate above zero and OpcaoValor 0; otherwise `valor` stays empty and
        // the placeholder simply disappears.
        if (flag != 1)
            valor = FormatFloat(QStringLiteral(",0.00"), abatimento);
        else if (abatimento > 0 && OpcaoValor == 0)
            valor = QStringLiteral(" Conceder Abatimento de R$") + FormatFloat(QStringLiteral(",0.00"), abatimento) +
                    QStringLiteral(" sobre o Valor do Título");
        return s.replace(QStringLiteral("<valor abatimento>"), valor);
    });
    passo([&](QString s) {
        return s.replace(QStringLiteral("<valor_multa>"),
                         FormatFloat(QStringLiteral("####0.00"), numero(Q, "VALOR_MULTA")));
    });
    passo([&](QString s) {
        ObservacaoDiasProtesto = s.contains(QStringLiteral("<dias protesto>")) ? 1 : 0;
        const int dias = campo(Q, "DIAS_PROTESTO")->AsInteger();
        QString valor;
        // With the flag at 1, a DIAS_PROTESTO of 5 gives "Sujeito a Protesto após 5 dias do
        // Vencimento", and 0 or less removes the placeholder. Without the flag the field's text
        // goes in unchanged, zero included.
        if (flag != 1)
            valor = texto(Q, "DIAS_PROTESTO");
        else if (dias > 0)
            valor = QStringLiteral("Sujeito a Protesto após ") + QString::number(dias) +
                    QStringLiteral(" dias do Vencimento");
        return s.replace(QStringLiteral("<dias protesto>"), valor);
    });
    passo([&](QString s) {
        s.replace(QStringLiteral("<valor multa>"), FormatFloat(QStringLiteral("####0.00"), numero(Q, "VALOR_MULTA")));
        // <multa> and <percentual multa> are two spellings for the same MULTA field, while <valor
        // multa> takes the amount from VALOR_MULTA. The mask prints two decimals and no thousands
        // separator.
        s.replace(QStringLiteral("<multa>"), FormatFloat(QStringLiteral("####0.00"), numero(Q, "MULTA")));
        return s.replace(QStringLiteral("<percentual multa>"),
                         FormatFloat(QStringLiteral("####0.00"), numero(Q, "MULTA")));
    });
    passo([&](QString s) {
        s.replace(QStringLiteral("<valor mora diaria>"),
                  FormatFloat(QStringLiteral("####0.00"), numero(Q, "MORA_DIARIA")));
        return s.replace(QStringLiteral("<percentual mora diaria>"),
                         FormatFloat(QStringLiteral("####0.00"), numero(Q, "PERCENTUAL_MORA_DIARIA")));
    });
    passo([&](QString s) {
        s.replace(QStringLiteral("<valor desconto>"),
                  FormatFloat(QStringLiteral("####0.00"), numero(Q, "VALOR_DESCONTO")));
        return s.replace(QStringLiteral("<percentual desconto>"),
                         FormatFloat(QStringLiteral("####0.00"), numero(Q, "DESCONTO")));
    });
    passo([&](QString s) {
        // A null date is tested first so that it prints as nothing instead of being formatted as a
        // date.
        const TField* f = campo(Q, "DATA_DESCONTO");
        return s.replace(QStringLiteral("<data desconto>"),
                         f->IsNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime()));
    });
    passo([&](QString s) {
        // The date is read as text and parsed again. If StrToDate rejects it, `passo` catches the
        // error and <data protesto> stays visible in the observation.
        const QString d = texto(Q, "DATA_PROTESTO");
        return s.replace(QStringLiteral("<data protesto>"),
                         d.isEmpty() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), StrToDate(d)));
    });
    return obs;
}

// Fills cbBoleto from the current row of Q_Impressao_Boleto_Laser. The sections depend on their
// order: the observation sets flags that the fixed instructions and the rebate read, and the
// stored lines need the finished instruction list. OpcaoValor 2 leaves out discount and interest
// and adds its own closing text; impressaoDireta_ switches several rules and ends the method
// before the lines are stored. PreencherPix copies from the result, so it has to run afterwards.
void TF_eDocImpressaoBoleto::PreencherBoleto(int OpcaoValor) {
    TQuery* Q = Q_Impressao_Boleto_Laser;
    TcbTitulo& b = *cbBoleto;
    TcbCedente& ced = b.Cedente;
    TcbContaBancaria& conta = ced.ContaBancaria;
    const int banco = campo(Q, "codigo_banco")->AsInteger();
    // A null variant becomes an empty string so that it can be compared with "320" below. Where
    // having a correspondent at all matters, the code tests Banco_Correspondente itself.
    const QString correspondente = Banco_Correspondente.isNull() ? QString() : VarToStr(Banco_Correspondente);
    // These members outlive the call, and SubstituirMarcadores sets the flags only when the bank
    // has an observation. Without the reset, a title with no observation would take over the flags
    // and text of the one before.
    ObservacaoValorAbatimento = 0;
    ObservacaoDiasProtesto = 0;
    ObservacaoSubstituida.clear();
    // Eight entries must exist before section 12 writes to them by index. On a direct print they
    // stay empty.
    linhasInstrucao_ = QStringList(8, QString());

    // 1. Title, beneficiary and accounts.
    b.LocalPagamento =
        campo(Q, "local_pagamento")->IsNull()
            ? (banco == 341 ? QStringLiteral("APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ") : texto(Q, "cidade"))
            : texto(Q, "local_pagamento");
    ced.LinhaDigitavelRecibPagador = texto(Q, "linha_digitavel_recib_pagador");
    b.DataVencimento = dataCampo(campo(Q, "DATA_VENCIMENTO"));
    b.DataJuliana = texto(Q, "vencimento_juliano");
    b.Parcela = texto(Q, "parcela");
    b.TipoIdentificadorBoleto = campo(Q, "TIPO_IDENTIFICADOR_BOLETO")->AsInteger();
    b.CobrancaRegistrada = campo(Q, "COBRANCA_REGISTRADA")->AsInteger();
    // Banks 107 and 741 are printed under code 237. `banco` keeps the title's own code, and all
    // later choices by bank use that one.
    conta.Banco.SetCodigo(banco == 107 || banco == 741 ? QStringLiteral("237") : QString::number(banco));
    ced.Nome = texto(Q, "nome_cedente").isEmpty() ? texto(Q_DadosCedente, "cedente") : texto(Q, "nome_cedente");
    // Replaces the name chosen just above. Bank 604 takes nome_beneficiario whatever it holds,
    // bank 594 only when it is filled. PreencherPix later uses the resulting name as the receiver.
    if (!impressaoDireta_ && (banco == 604 || (banco == 594 && !texto(Q, "nome_beneficiario").isEmpty())))
        ced.Nome = texto(Q, "nome_beneficiario");
    if (campo(Q, "IMPRIME_ENDERECO_CEDENTE")->AsInteger() == 1)
        ced.EnderecoCedente = texto(Q, "ENDERECO_CEDENTE");
    ced.IdentificacaoEmpresa = texto(Q, "IDENTIFICACAO_EMPRESA_COBRANCA");
    ced.CodigoEmpresaBanco = texto(Q, "CODIGO_EMPRESA_BANCO");
    // 2. Beneficiary code by bank.
    const QString codigoCedente = texto(Q, "CODIGO_CEDENTE");
    if (impressaoDireta_) {
        // The direct print writes every bank's code with 9 digits.
        ced.CodigoCedente = comDigitos(codigoCedente, 9);
        ced.DigitoCodigoCedente = texto(Q, "DIGITO_CEDENTE");
        ced.CodigoConvenio = texto(Q, "CODIGO_EMPRESA_BANCO");
    } else if (banco == 707) {
        ced.CodigoCedente = comDigitos(texto(Q, "CODIGO_CEDENTE_DAYCOVAL"), 9);
        ced.DigitoCodigoCedente = texto(Q, "DIGITO_CEDENTE_DAYCOVAL");
        ced.CodigoConvenio = texto(Q, "OPERACAO_DAYCOVAL");
    } else {
        // Bank 33 pads to 7 digits when the stored code has at most 7 characters: "12345" becomes
        // "0012345" there and "000012345" at other banks.
        ced.CodigoCedente = comDigitos(codigoCedente, banco == 33 && codigoCedente.size() <= 7 ? 7 : 9);
        ced.DigitoCodigoCedente = texto(Q, "DIGITO_CEDENTE");
        ced.CodigoConvenio = banco == 224 ? texto(Q, "OPERACAO_DAYCOVAL") : texto(Q, "CODIGO_EMPRESA_BANCO");
    }
    if (!impressaoDireta_)
        ced.Cedente7posicoes = banco == 104 && codigoCedente.size() == 7;
    conta.NumeroConta = texto(Q, "CONTA_CORRENTE_DEFAULT");
    conta.DigitoConta = texto(Q, "DIGITO_CONTA_CORRENTE_DEFAULT");
    conta.TipoConta = texto(Q, "TIPO_CONTA");
    conta.BancoCorrespondente = correspondente;
    conta.UsoBanco = texto(Q, "USO_BANCO_COBRANCA");
    conta.ImprimirDigitoBoleto = campo(Q, "imprime_digito_verificador")->AsInteger();
    conta.CIP = texto(Q, "CIP");
    conta.NossoNumeroRegraPadrao = campo(Q, "NOSSO_NUMERO_REGRA_PADRAO")->AsInteger();
    conta.BoletoResponsabilidade =
        campo(Q, "boleto_responsabilidade")->IsNull() ? QStringLiteral("B") : texto(Q, "boleto_responsabilidade");
    // Only "S" counts as accepted; an empty field or any other letter gives adNao.
    b.AceiteDocumento = texto(Q, "aceite_cobranca") == QLatin1String("S") ? adSim : adNao;
    // Has to follow the choice of beneficiary code above, since it replaces the CodigoConvenio set
    // there, on a direct print as well.
    if (banco == 246 || banco == 643)
        ced.CodigoConvenio = texto(Q, "CODIGO_CONVENIO_PAGAMENTO");
    if (banco == 453) {
        // The contract is cut out of fixed positions, skipping the first four characters:
        // "00000112345678" gives type "01", number "1234567" and digit "8". A shorter text gives
        // shorter or empty parts, not an error.
        const QString id = texto(Q, "identificacao_empresa_cobranca");
        conta.TipoContrato = id.mid(4, 2);
        conta.NumeroContrato = id.mid(6, 7);
        conta.DigitoContrato = id.mid(13, 1);
    }
    // With correspondent 320 the beneficiary's own data comes from Q_DadosCedente. PreencherPix
    // prefers this address and turns to the title row only for parts that are empty.
    if (correspondente == QLatin1String("320")) {
        ced.RazaoSocial = texto(Q_DadosCedente, "cedente");
        ced.NumeroCPFCGC = FormataCNPJ(texto(Q_DadosCedente, "cgc"));
        ced.Endereco.Rua = texto(Q_DadosCedente, "endereco");
        ced.Endereco.CEP = texto(Q_DadosCedente, "cep").left(8);
        ced.Endereco.Bairro = texto(Q_DadosCedente, "bairro");
        ced.Endereco.Cidade = texto(Q_DadosCedente, "cidade");
        ced.Endereco.Estado = texto(Q_DadosCedente, "uf").left(2);
    }
    // Comes after the block for correspondent 320, so for an unregistered bank 399 title this
    // street is the one that remains.
    if (banco == 399 && b.CobrancaRegistrada == 0) {
        ced.Endereco.Rua = texto(Q, "endereco_cedente");
        ced.Endereco.Complemento = texto(Q, "complemento_cedente");
    }
    // The reads from Q_AgenciaBoleto below depend on this call, and they must all happen before
    // the Close.
    abrirAgencia();
    conta.CodigoAgencia = texto(Q_AgenciaBoleto, "CODIGO_AGENCIA_DEFAULT");
    conta.DigitoAgencia = texto(Q_AgenciaBoleto, "DIGITO_AGENCIA_DEFAULT");
    conta.CodigoAgenciaCorrespondente = texto(Q_AgenciaBoleto, "CODIGO_AGENCIA_CORRESPONDENTE");
    conta.DigitoAgenciaCorrespondente = texto(Q_AgenciaBoleto, "DIGITO_AGENCIA_CORRESPONDENTE");
    conta.NumeroContaCorrespondente = texto(Q_AgenciaBoleto, "NUMERO_CONTA_CORRESPONDENTE");
    conta.DigitoContaCorrespondente = texto(Q_AgenciaBoleto, "DIGITO_CONTA_CORRESPONDENTE");
    conta.PostoAgencia = texto(Q_AgenciaBoleto, "POSTO_AGENCIA");
    if (!impressaoDireta_) {
        V_PostoAgencia = texto(Q_AgenciaBoleto, "POSTO_AGENCIA");
        // Six values in fixed order; an empty one keeps its place, so an agency "1234" with digit
        // "5" and no correspondent gives "1234|5||||".
        V_DadosAgenciaBoleto = QStringList{conta.CodigoAgencia,
                                           conta.DigitoAgencia,
                                           conta.CodigoAgenciaCorrespondente,
                                           conta.DigitoAgenciaCorrespondente,
                                           conta.NumeroContaCorrespondente,
                                           conta.DigitoContaCorrespondente}
                                   .join(QLatin1Char('|'));
    }
    Q_AgenciaBoleto->Close();
    b.DataDocumento = campo(Q, "DATA_EMISSAO")->AsDateTime();
    b.NumeroDocumento = NomeArquivoValido(texto(Q, "NUMERO_TITULO"));
    b.DataProcessamento = Now();
    // Taken from the member, not from the row, so NumeroBoletoTitulo must hold this title's number
    // before the fill starts.
    b.NossoNumero = NumeroBoletoTitulo;

    // 3. Portfolio.
    const QString impressao = texto(Q, "carteira_impressao");
    const int registrada = b.CobrancaRegistrada;
    const int tipoCobranca = campo(Q, "TIPO_COBRANCA_CARTEIRA")->AsInteger();
    // A filled carteira_impressao is printed as it is, except for bank 741 and for bank 399 with a
    // TIPO_COBRANCA_CARTEIRA of 0, where the fixed codes win.
    if (!campo(Q, "carteira_impressao")->IsNull()) {
        if (banco == 741)
            b.Carteira = QStringLiteral("19");
        else if (banco == 399 && registrada == 1 && tipoCobranca == 0)
            b.Carteira = QStringLiteral("CSB");
        else if (banco == 399 && registrada == 0 && tipoCobranca == 0)
            b.Carteira = QStringLiteral("CNR");
        else
            b.Carteira = impressao;
    } else if (banco == 453) {
        // From here on the title has no portfolio for printing. Some banks get a fixed code, and
        // CARTEIRA is used only when none of these cases fits. Bank 399 is decided by registration
        // alone, without looking at tipoCobranca.
        b.Carteira = QStringLiteral("CS-46");
    } else if (banco == 422 && Metodo_Faturamento == QLatin1String("METODO_H")) {
        b.Carteira = QStringLiteral("02");
    } else if (banco == 399) {
        b.Carteira = registrada == 1 ? QStringLiteral("CSB") : QStringLiteral("CNR");
    } else if (banco == 741) {
        b.Carteira = QStringLiteral("19");
    } else {
        b.Carteira = texto(Q, "CARTEIRA");
    }

    // 4. Values.
    const double valor = numero(Q, "VALOR");
    b.ValorDocumento = dinheiro(valor);
    // With OpcaoValor 2 the discount, rebate and interest fields of cbBoleto are not written here
    // at all; the closing text says that the amount already includes the charges.
    if (OpcaoValor != 2) {
        if (Metodo_Faturamento == QLatin1String("METODO_C") || Metodo_Faturamento == QLatin1String("METODO_H") ||
            Metodo_Faturamento == QLatin1String("METODO_E")) {
            // For these three methods VALOR_DESCONTO goes into the rebate instead of the discount,
            // and only METODO_E gives it a date.
            b.ValorAbatimento = dinheiro(numero(Q, "VALOR_DESCONTO"));
            if (Metodo_Faturamento == QLatin1String("METODO_E"))
                b.DataAbatimento = campo(Q, "DATA_DESCONTO")->AsDateTime();
        } else {
            b.DataDesconto = campo(Q, "DATA_DESCONTO")->AsDateTime();
            b.ValorDesconto = dinheiro(numero(Q, "VALOR_DESCONTO"));
        }
        // Under METODO_C, MORA_DIARIA is a percentage of the title: 0.2 on 1500.00 gives 3.00 a
        // day. Otherwise it is already an amount.
        b.ValorMoraJuros = Calculo_Mora == QLatin1String("METODO_C") ? dinheiro(numero(Q, "MORA_DIARIA") / 100 * valor)
                                                                     : dinheiro(numero(Q, "MORA_DIARIA"));
    }

    // 5. Observation.
    b.GeraObsevacaoPadraoVariaveis = 0;
    // Emptied for each fill, since everything below only appends.
    b.Instrucoes.clear();
    // Closed before the parameters change so that the Open below runs the query again for this
    // bank and account.
    Q_Observacao_Banco->Close();
    // The correspondent's observation takes the place of the one of the title's own bank.
    Q_Observacao_Banco->ParamByName(QStringLiteral("BANCO"))
        ->SetValue(Banco_Correspondente.isNull() ? QVariant(banco) : Banco_Correspondente);
    Q_Observacao_Banco->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        ->SetValue(campo(Q, "SEQ_CONTA_CORRENTE_DEFAULT")->Value());
    Q_Observacao_Banco->Open();
    bool observacaoUsada = false;
    if (!Q_Observacao_Banco->IsEmpty() && !campo(Q_Observacao_Banco, "OBSERVACAO_BOLETO")->IsNull()) {
        if (correspondente != QLatin1String("320"))
            b.Instrucoes << QStringLiteral("  ");
        // Must be stored before the next line, because SubstituirMarcadores reads it from
        // cbBoleto.
        b.GeraObsevacaoPadraoVariaveis = campo(Q_Observacao_Banco, "GERAR_OBS_PADRAO_VARIAVEIS")->AsInteger();
        ObservacaoSubstituida = SubstituirMarcadores(texto(Q_Observacao_Banco, "OBSERVACAO_BOLETO"), OpcaoValor);
        b.Instrucoes << ObservacaoSubstituida;
        // Set even if the text turns out empty, as only a null field counts as no observation. It
        // turns off the fixed METODO_E lines and the filler lines of METODO_B.
        observacaoUsada = true;
    }
    if (!impressaoDireta_)
        V_ObservacaoBoleto = Q_Observacao_Banco->IsEmpty() ? QString() : texto(Q_Observacao_Banco, "OBSERVACAO_BOLETO");
    Q_Observacao_Banco->Close();

    // 7. Species and fixed instructions.
    const QString especie = Trim(texto(Q, "especie_boleto"));
    // Other species leave the property as it was. The METODO_E and METODO_H branches below may
    // still replace the value with edFatura.
    if (especie == QLatin1String("DM"))
        b.EspecieDocumento = edDuplicataMercantil;
    else if (especie == QLatin1String("DMI"))
        b.EspecieDocumento = edDuplicataMercantialIndicacao;
    const QString multaLinha = QStringLiteral("Apos o vencimento cobrar ") + texto(Q, "MULTA") + QStringLiteral("%");
    // At most one branch of this chain runs, so its order matters: this narrower case must come
    // before the general METODO_B branch, which would otherwise catch the direct print and add the
    // protest line.
    if (impressaoDireta_ && Metodo_Faturamento == QLatin1String("METODO_B") &&
        campo(Q, "EMPRESA_LOCAL")->AsInteger() == 1) {
        // The direct print prints no protest line.
        b.Instrucoes << QStringLiteral("  ") << QStringLiteral("C.N.P.J./CEDENTE - ") + texto(Q_DadosCedente, "CGC")
                     << QStringLiteral("  ");
        // The two blanks stand in for the blank line and the text that an observation normally
        // adds.
        if (!observacaoUsada)
            b.Instrucoes << QStringLiteral("  ") << QStringLiteral("  ");
        b.Instrucoes << QStringLiteral("(") + texto(Q, "codigo_cliente_representante") + QStringLiteral(") (NF: ") +
                            FloatToStr(numero(Q, "nota_saida")) + QStringLiteral(")");
    } else if (Metodo_Faturamento == QLatin1String("METODO_B") && campo(Q, "EMPRESA_LOCAL")->AsInteger() == 1) {
        b.Instrucoes << QStringLiteral("  ")
                     << (valor > 300 ? QStringLiteral("PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO")
                                     : QStringLiteral("PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO"))
                     << QStringLiteral("  ") << QStringLiteral("C.N.P.J./CEDENTE - ") + texto(Q_DadosCedente, "CGC")
                     << QStringLiteral("  ");
        if (!observacaoUsada)
            b.Instrucoes << QStringLiteral("  ") << QStringLiteral("  ");
        b.Instrucoes << QStringLiteral("(") + texto(Q, "codigo_cliente_representante") + QStringLiteral(") (NF: ") +
                            FloatToStr(numero(Q, "nota_saida")) + QStringLiteral(")");
    } else if (Metodo_Faturamento == QLatin1String("METODO_E") && !observacaoUsada && banco == 453) {
        // Bank 453 is tested ahead of the other METODO_E branches, so its 5-day protest line
        // applies to the direct print and to correspondent 320 too.
        b.EspecieDocumento = edFatura;
        if (OpcaoValor != 2)
            b.Instrucoes << multaLinha;
        b.Instrucoes << QStringLiteral("Sujeito a protesto apos 05 dias do vencimento");
    } else if (impressaoDireta_ && Metodo_Faturamento == QLatin1String("METODO_E") && !observacaoUsada &&
               correspondente != QLatin1String("320")) {
        // The direct print gives every bank, bank 1 too, the fine and protest lines.
        b.EspecieDocumento = edFatura;
        // Added for every OpcaoValor, unlike in the normal print below.
        b.Instrucoes << multaLinha;
        if (ObservacaoDiasProtesto == 0)
            b.Instrucoes << QStringLiteral("Sujeito a protesto apos 03 dias do vencimento");
        b.Instrucoes << QStringLiteral("***Ordem de pagamento nao quita o boleto***");
    } else if (Metodo_Faturamento == QLatin1String("METODO_E") && !observacaoUsada &&
               correspondente != QLatin1String("320")) {
        b.EspecieDocumento = edFatura;
        // Bank 1 gets the species but none of the fixed lines.
        if (banco != 1) {
            if (OpcaoValor != 2)
                b.Instrucoes << multaLinha;
            b.Instrucoes << QStringLiteral("***Ordem de pagamento nao quita o boleto***");
            if (ObservacaoDiasProtesto == 0)
                b.Instrucoes << QStringLiteral("Sujeito a protesto apos 03 dias do vencimento");
        }
    } else if (Metodo_Faturamento == QLatin1String("METODO_E") && !observacaoUsada) {
        // The correspondent 320 prints no fixed lines.
    } else if (Metodo_Faturamento == QLatin1String("METODO_H") && banco == 107) {
        // This branch does not look at observacaoUsada, so its lines are added after an
        // observation as well.
        b.EspecieDocumento = edFatura;
        if (OpcaoValor != 2)
            b.Instrucoes << QStringLiteral("Após o vencimento cobrar R$") +
                                FormatFloat(QStringLiteral(",0.00"), numero(Q, "MULTA") * valor) +
                                QStringLiteral(" diários, referentes a mora.");
        b.Instrucoes << QStringLiteral(
            "Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.");
    }
    // Outside the chain, so it is added whichever branch ran. Being last, these lines are stored
    // in section 12 only if there is no observation text and they fall within the first eight.
    if (OpcaoValor == 2)
        b.Instrucoes << QStringLiteral(
                            "ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.")
                     << QStringLiteral("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.");

    // 8. Payer.
    b.Sacado.Nome = texto(Q, "NOME_CLIENTE");
    // Only "F" makes the payer a natural person, whose document is kept as stored. Everything
    // else, an empty field included, is treated as a company and formatted as a CNPJ.
    if (texto(Q, "TIPO_INSCRICAO") == QLatin1String("F")) {
        b.Sacado.TipoInscricao = tiPessoaFisica;
        b.Sacado.NumeroCPFCGC = texto(Q, "CNPJ_CLIENTE");
    } else {
        b.Sacado.TipoInscricao = tiPessoaJuridica;
        b.Sacado.NumeroCPFCGC = FormataCNPJ(texto(Q, "CNPJ_CLIENTE"));
    }
    b.Sacado.Endereco.Rua = texto(Q, "ENDERECO");
    b.Sacado.Endereco.CEP = texto(Q, "CEP").left(8);
    b.Sacado.Endereco.Bairro = texto(Q, "BAIRRO");
    b.Sacado.Endereco.Cidade = texto(Q, "CIDADE");
    b.Sacado.Endereco.Estado = texto(Q, "UF").left(2);

    // 9. Rebate.
    const bool abatimentoParametro =
        !Q_Parametros->IsEmpty() && campo(Q_Parametros, "DESCONTO_ABATIMENTO_BOLETO")->AsInteger() == 1;
    // The rebate needs the parameter switched on and an observation without <valor abatimento>;
    // otherwise it is an explicit zero, so no amount from an earlier title remains.
    b.DescontoAbatimento = abatimentoParametro && ObservacaoValorAbatimento == 0
                               ? dinheiro(numero(Q, "desconto_abatimento"))
                               : Currency(0.0);

    // 10. Guarantor.
    if (!Banco_Correspondente.isNull() || campo(Q, "imprime_sacador_avalista")->AsInteger() == 1) {
        b.SacadoAvalista.Nome = texto(Q, "sacador_avalista");
        b.SacadoAvalista.NumeroCPFCGC = DocumentoAvalista(texto(Q, "Sacador_Avalista_CNPJ"));
    }

    // 11. Delivery receipt.
    if (!Q_ParametrosFinanceiro->IsEmpty())
        b.ImprimeComprovanteEntrega =
            campo(Q_ParametrosFinanceiro, "IMPRIME_COMPROVANTE_ENTREGA")->AsInteger() == 1 ? aSim : aNao;

    // 12. The stored lines: the observation's sentences (text after the last full stop is not
    // stored; the slip itself shows the whole observation), or the first eight instructions.
    localPagamento_ = b.LocalPagamento.left(70);
    // The direct print stores only the place of payment, so the eight lines keep their empty
    // strings.
    if (impressaoDireta_)
        return;
    if (!Trim(ObservacaoSubstituida).isEmpty()) {
        QString resto = ObservacaoSubstituida;
        // Line breaks are removed without putting a space in their place, so a sentence spread
        // over two lines becomes one.
        resto.remove(QLatin1Char('\r'));
        resto.remove(QLatin1Char('\n'));
        for (int i = 0; i < 8; ++i) {
            // Each full stop ends a line, also one inside a number: "Multa de 2.50 reais." is
            // stored as "Multa de 2." and "50 reais.".
            const qsizetype ponto = resto.indexOf(QLatin1Char('.'));
            QString linha;
            if (ponto >= 0) {
                linha = resto.left(ponto + 1);
                resto.remove(0, ponto + 1);
            }
            // Once no full stop is left, `linha` is empty and the remaining entries are blank.
            // Sentences after the eighth are dropped, and each is cut at 70 characters.
            linhasInstrucao_[i] = Trim(linha).left(70);
        }
    } else {
        // The blank spacer lines count among the eight, and they are not trimmed here.
        for (int i = 0; i < 8 && i < b.Instrucoes.size(); ++i)
            linhasInstrucao_[i] = b.Instrucoes[i].left(70);
    }
}

// Copies name, address, payer, due date and value out of cbBoleto, so PreencherBoleto must have
// run for the same title. Keys, certificate paths and credentials come from Q_ParametrosCobranca.
void TF_eDocImpressaoBoleto::PreencherPix() {
    TQuery* Q = Q_Impressao_Boleto_Laser;
    TQuery* P = Q_ParametrosCobranca;
    TcbTitulo& b = *cbBoleto;
    TEmissaoQrCode& q = b.EmissaoQrCode;
    q.Gerar = campo(P, "QR_CODE_GERAR")->AsInteger();
    q.ChavePIX = texto(P, "QR_CODE_CHAVE_PIX");
    q.RecebedorNome = b.Cedente.Nome;
    // The direct print creates no location: it keeps the beneficiary's address as it is and
    // leaves the location's own settings alone.
    const bool direta = impressaoDireta_;
    // Postcode, city and state are decided one by one, so the receiver's address may mix parts of
    // the slip with parts of the title row.
    q.RecebedorCEP = b.Cedente.Endereco.CEP.isEmpty() && !direta ? texto(Q, "CEP_CEDENTE") : b.Cedente.Endereco.CEP;
    q.RecebedorCidade =
        b.Cedente.Endereco.Cidade.isEmpty() && !direta ? texto(Q, "CIDADE_CEDENTE") : b.Cedente.Endereco.Cidade;
    q.RecebedorUF = b.Cedente.Endereco.Estado.isEmpty() && !direta ? texto(Q, "UF_CEDENTE") : b.Cedente.Endereco.Estado;
    q.Ambiente = 1;
    q.TimeOut = 90000;
    q.CodigoBanco = Codigo_Banco;
    q.ClientID = texto(P, "QR_CODE_CLIENT_ID");
    q.ClientSecret = texto(P, "QR_CODE_CLIENT_SECRET");
    q.ArqChavePrivada = texto(P, "QR_CODE_CAMINHO_ARQ_KEY");
    q.ArqCertificado = texto(P, "QR_CODE_CAMINHO_CERTIFICADO");
    // Already in the form PreencherBoleto gave it: formatted for a company, as stored for a
    // person.
    q.CompradorDocumento = b.Sacado.NumeroCPFCGC;
    q.CompradorNome = b.Sacado.Nome;
    q.Vencimento = b.DataVencimento;
    q.DiasPagarAposVenc = 0;
    // The QR code gets the plain document value. The zeros below mean that interest or discount
    // set on the slip is not passed on.
    q.ValorOriginal = b.ValorDocumento.toDouble();
    q.MultaModaliade = 0;
    q.MultaValorPerc = 0;
    q.JurosModaliade = 0;
    q.JurosValorPerc = 0;
    q.DescontoModaliade = 0;
    q.DescontoValorPerc = 0;
    if (direta)
        return;
    q.ValorAbatimento = 0;
    q.AlterarValor = false;
    // Seconds until the due date, counted in whole days plus two. Due on the 10th at midnight and
    // now the 7th at 15:00 is 2.375 days, cut to 2, so 4 * 86400 = 345600. A title due today gives
    // 172800; two full days past due gives 0, and older ones a negative number.
    q.TempoExpiracao = int((std::trunc(b.DataVencimento - DataHoraServidor()) + 2) * 86400);
    q.TXID = texto(Q, "QR_CODE_ID_TX");
    q.idLocation = texto(Q, "QR_CODE_ID_LOCATION");
    q.Location = texto(Q, "QR_CODE_LOCATION");
}
