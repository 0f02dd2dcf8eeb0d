// The customers' expedition files: the layout writer of the text kinds, the JSON and CSV kinds,
// and the notification that carries a file to the customer.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include "edoc/followups/SeguimentosNFe.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MaskUtils.h"
#include "platform/rtl/SysUtils.h"
#include "shared/U_KEVRA.h"

namespace {

// Builds the expedition file of each note in the layout set for its customer and hands it to the
// notification routine, once per e-mail address. enviarArquivosExpedicao checks the layout,
// gerarArquivoExpedicao queries the note's columns and picks the file kind by the layout's letter,
// gravarArquivoLayout writes the text kinds and notificarArquivoExpedicao passes the file on.
// Columns and masks are paired by position alone, so the queries that list them must agree in
// order. campoAtual_ holds the column being formatted so that a logged error can name it;
// FcontrolaExibicaoMSGExpedicao and vExisteAutoTexto decide the closing log line.
enum class Tipo { Numero, TextoFixo, Data, Hora, Zeros, Outro };

// The field's kind by its column: numbers first, then the label. Dates are recognised only by
// the fixed rules, zeros only by the separated ones.
Tipo tipoCampo(TField* campo, bool separado) {
    const QString rotulo = campo->FieldName;
    // The column's type wins over its label: a numeric column labelled "Data ..." is still
    // formatted as a number.
    if (campo->IsNumeric())
        return Tipo::Numero;
    if (rotulo.left(10) == QLatin1String("Texto Fixo"))
        return Tipo::TextoFixo;
    // The order of the tests matters for labels that fit two kinds: "Data Hora Saida" is Data
    // under the fixed rules, but under the separated ones this test is skipped and it becomes
    // Hora.
    if (!separado && rotulo.left(4) == QLatin1String("Data"))
        return Tipo::Data;
    if (rotulo.toUpper().contains(QLatin1String("HORA")))
        return Tipo::Hora;
    if (separado && rotulo.left(5) == QLatin1String("Zeros"))
        return Tipo::Zeros;
    return Tipo::Outro;
}

// The value as date-time text, as the data query's field gives it.
QString textoDataHora(TField* campo) {
    // The text has to be readable under the mask DD/MM/YYYY HH24:MI:SS, because
    // formatarDataHoraLayout hands it to the server's TO_DATE. Date-time fields are written that
    // way here; other fields pass their own text on unchanged.
    if (campo->IsNull())
        return {};
    if (campo->IsDateTime())
        return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), campo->AsDateTime());
    return campo->AsString();
}

// Plain text of a field, empty for null. A date-time keeps only its date, which lets lerData
// recognise it later; columns that need the time go through textoDataHora instead.
QString textoCampo(TField* campo) {
    if (campo->IsNull())
        return {};
    if (campo->IsDateTime())
        return DateToStr(campo->AsDateTime());
    return campo->AsString();
}

// Tells whether the text is a date and puts it in data, which is meaningful only when the result
// is true. The pattern alone is not enough: "31/02/2024" fits it but does not convert. A date
// followed by a time does not fit, so it stays plain text.
bool lerData(const QString& texto, TDateTime& data) {
    // Only a whole day/month/year text reads as a date ("12" or "000012" are not dates).
    static const QRegularExpression dia(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{2,4}$"));
    return dia.match(texto.trimmed()).hasMatch() && TryStrToDate(texto.trimmed(), data);
}

// The date step and the edit-mask step every kind but a number goes through.
QString passoDataMascara(const QString& texto, const QString& mascara, Tipo tipo) {
    // A text that reads as a date takes the mask as a date format, whatever its kind: 05/03/2024
    // under "yyyymmdd" becomes "20240305". This comes before the edit-mask test, so a date never
    // reaches FormatMaskText.
    TDateTime data;
    if (lerData(texto, data))
        return FormatDateTime(mascara, data);
    // A 9 anywhere makes the mask an edit mask. Fixed text is left out because there the text is
    // the mask itself, and a 9 in it is content. Under a mask without a 9, such as "XXXXX", the
    // text passes unchanged.
    if (mascara.contains(QLatin1Char('9')) && tipo != Tipo::TextoFixo)
        return FormatMaskText(mascara, texto, QLatin1Char(' '));
    return texto;
}

// A null number under a mask that starts with 9 gives a single space, whatever the mask's length.
// Under another mask the null goes on to formatarNumeroLayout, which binds it as null rather than
// as zero.
QString numeroCampo(TField* campo, const QString& mascara) {
    if (campo->IsNull() && mascara.startsWith(QLatin1Char('9')))
        return QStringLiteral(" ");
    return TSeguimentosNFe::formatarNumeroLayout(mascara, campo->Value());
}

// Fixed positions: every column of "F", the first of "P" and "I".
QString regraFixa(TField* campo, const QString& mascara) {
    const Tipo tipo = tipoCampo(campo, false);
    QString texto;
    switch (tipo) {
    // Numbers return at once, so the date and edit-mask step is not applied to text the server has
    // already formatted.
    case Tipo::Numero: return numeroCampo(campo, mascara);
    // For a fixed text the layout's mask is the content to write; the field's own value is not
    // read.
    case Tipo::TextoFixo: texto = mascara; break;
    case Tipo::Data: texto = textoCampo(campo); break;
    case Tipo::Hora: texto = TSeguimentosNFe::formatarDataHoraLayout(textoDataHora(campo), mascara); break;
    default:
        // A non-numeric column under a mask that starts with 0 or 9 is written as a number, with
        // null counting as 0. Text that does not convert raises the invalid-number error of
        // valorNumerico, and gerarArquivoExpedicao logs it with the column's name. Other masks
        // only give the width of the text.
        if (mascara.startsWith(QLatin1Char('0')) || mascara.startsWith(QLatin1Char('9')))
            texto = TSeguimentosNFe::formatarNumeroLayout(mascara, campo->IsNull() ? QVariant(0) : campo->Value());
        else
            texto = TSeguimentosNFe::formatarTextoLayout(mascara, textoCampo(campo));
    }
    return passoDataMascara(texto, mascara, tipo);
}

// Columns 2 .. n of "P" (";") and "I" ("|").
QString regraSeparada(TField* campo, const QString& mascara, QChar separador) {
    // Returns the column with its separator in front, so the caller can append the columns one
    // after another without a join.
    const Tipo tipo = tipoCampo(campo, true);
    QString texto;
    switch (tipo) {
    case Tipo::Numero: texto = numeroCampo(campo, mascara); break;
    // A separator inside the fixed text would add a column, so it becomes a space: in "P" the mask
    // "A;B" is written as ";A B".
    case Tipo::TextoFixo: texto = QString(mascara).replace(separador, QLatin1Char(' ')); break;
    case Tipo::Hora: texto = TSeguimentosNFe::formatarDataHoraLayout(textoDataHora(campo), mascara); break;
    case Tipo::Zeros: texto = mascara; break;
    // Ordinary text is neither padded nor cut to the mask here, unlike in the fixed rule; only its
    // commas turn into dots, so "1,5" is written "1.5".
    default: texto = textoCampo(campo).replace(QLatin1Char(','), QLatin1Char('.'));
    }
    if (tipo != Tipo::Numero)
        texto = passoDataMascara(texto, mascara, tipo).trimmed();
    // The separator is added before the trim, so an empty value still keeps its place in the line:
    // the single space of a null number leaves just ";".
    return (separador + texto).trimmed();
}

// "T": values separated by ",".
QString regraVirgula(TField* campo, const QString& mascara, bool primeira) {
    const Tipo tipo = tipoCampo(campo, true);
    QString texto;
    switch (tipo) {
    case Tipo::Numero:
        // Null differs by position: the first column may come out blank through numeroCampo, while
        // the later ones are formatted as 0.
        texto = primeira
                    ? numeroCampo(campo, mascara)
                    : TSeguimentosNFe::formatarNumeroLayout(mascara, campo->IsNull() ? QVariant(0) : campo->Value());
        break;
    case Tipo::TextoFixo:
    case Tipo::Zeros: texto = mascara; break;
    case Tipo::Hora: texto = TSeguimentosNFe::formatarDataHoraLayout(textoDataHora(campo), mascara); break;
    default: texto = textoCampo(campo).replace(QLatin1Char(','), QLatin1Char('.'));
    }
    // The first column leaves here, without a leading comma and without the date and comma steps
    // below.
    if (primeira)
        return texto.trimmed();
    if (tipo != Tipo::Numero) {
        TDateTime data;
        if (lerData(texto, data))
            texto = FormatDateTime(mascara, data);
    }
    // The comma separates the columns, so a decimal comma has to go: under the mask "990,00" the
    // value 12.5 arrives as "12,50" and is written ",12.50".
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    return (QLatin1Char(',') + texto).trimmed();
}

// The masks of the layout's fields in their order (position n is the n-th field).
QStringList mascarasLayout(double id_layout) {
    // The join drops fields that are not in the view of available fields, as the column query in
    // enviarArquivosExpedicao also does. Changing the join or the order in only one of them would
    // shift the masks against the columns.
    auto q = NovaConsulta(
        {QStringLiteral("SELECT C.FORMATO"), QStringLiteral("  FROM KEVRA_VEN.LAYOUT_EXP_REC_CAMPOS C"),
         QStringLiteral("  JOIN KEVRA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP D ON D.CAMPO = C.CAMPO"),
         QStringLiteral(" WHERE C.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT"), QStringLiteral(" ORDER BY C.ORDEM")});
    q->ParamByName(QStringLiteral("ID_LAYOUT"))->SetAsFloat(id_layout);
    q->Open();
    QStringList mascaras;
    for (; !q->Eof(); q->Next())
        mascaras << q->Fields().first()->AsString();
    return mascaras;
}

// Converts a value to a number before it is bound. Null passes through as null, and a decimal
// comma is accepted: "12,5" gives 12.5. Blank text, or text with both thousands and decimal marks
// such as "1.234,56" (which turns into "1.234.56"), is refused with the text of the server's own
// invalid-number error.
QVariant valorNumerico(const QVariant& valor) {
    if (valor.isNull())
        return valor;
    bool ok = false;
    const double v = valor.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("ORA-01722: invalid number"));
    return v;
}

}  // namespace

// Formats a number with the server's TO_CHAR, so the mask follows Oracle's number format. With the
// mask "FM990,00" and the value 12.5 the mask becomes "990.00", TO_CHAR gives "12.50", LPAD widens
// it to six characters, TRIM takes the blank off again and the comma is put back: "12,50". A value
// too wide for the mask comes back as # signs.
QString TSeguimentosNFe::formatarNumeroLayout(const QString& mascara, const QVariant& valor) {
    QString m = mascara;
    // In an Oracle number mask the dot is the decimal mark and the comma groups digits, so a
    // decimal comma has to be turned round before the call.
    m.replace(QLatin1Char(','), QLatin1Char('.'));
    // The statement puts FM in front itself, and LENGTH counts the mask's characters, so an FM
    // left in would widen the padding by two.
    m.remove(QStringLiteral("FM"));
    if (m.isEmpty())
        return {};  // the server's LENGTH of an empty mask is null, and so is the padded text
    auto q = NovaConsulta(
        {QStringLiteral("SELECT TRIM(LPAD(TO_CHAR(:VALOR,'FM'||:MASCARA),LENGTH(TO_CHAR(:MASCARA)))) FROM DUAL")});
    const QVariant v = valorNumerico(valor);
    if (v.isNull())
        q->ParamByName(QStringLiteral("VALOR"))->SetValue(QVariant());
    else
        q->ParamByName(QStringLiteral("VALOR"))->SetAsFloat(v.toDouble());
    q->ParamByName(QStringLiteral("MASCARA"))->SetAsString(m);
    q->Open();
    QString texto = q->Fields().first()->AsString();
    // Only a mask written with a comma gets its comma back; a mask written with a dot keeps the
    // dot.
    if (mascara.contains(QLatin1Char(',')))
        texto.replace(QLatin1Char('.'), QLatin1Char(','));
    return texto;
}

// Formats a date and time with the server's TO_CHAR, so the mask here is an Oracle one, while the
// date step of passoDataMascara reads it as a FormatDateTime format. "05/03/2024 14:30:00" under
// "HH24:MI" gives "14:30". A blank value or an empty mask gives empty text without a query.
QString TSeguimentosNFe::formatarDataHoraLayout(const QString& valor, const QString& mascara) {
    if (valor.trimmed().isEmpty() || mascara.isEmpty())
        return {};
    auto q =
        NovaConsulta({QStringLiteral("SELECT TO_CHAR(TO_DATE(:VALOR,'DD/MM/YYYY HH24:MI:SS'),:MASCARA) FROM DUAL")});
    q->ParamByName(QStringLiteral("VALOR"))->SetAsString(valor);
    q->ParamByName(QStringLiteral("MASCARA"))
        ->SetAsString(QString(mascara).replace(QLatin1Char(','), QLatin1Char('.')));
    q->Open();
    return q->Fields().first()->AsString();
}

// Only the mask's length counts: it is the width of the column. Under "XXXXX" the value "ABCDEFG"
// is cut to "ABCDE", "AB" gets three blanks after it and an empty value becomes five blanks. An
// empty mask gives an empty column.
QString TSeguimentosNFe::formatarTextoLayout(const QString& mascara, const QString& valor) {
    if (mascara.isEmpty())
        return {};
    const QString v = valor.isEmpty() ? QStringLiteral(" ") : valor;
    return v.leftJustified(mascara.size(), QLatin1Char(' '), true);
}

// Writes one line per row of the query, each ended by CR LF, with the rule chosen by the kind's
// letter. The file is replaced before the letter is checked, so an unknown letter leaves an empty
// file behind.
void TSeguimentosNFe::gravarArquivoLayout(TDataSet* query, const QString& tipo, double id_layout,
                                          const QString& arquivo) {
    const QStringList mascaras = mascarasLayout(id_layout);
    QFile::remove(arquivo);
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Não foi possível criar o arquivo ") + arquivo + QStringLiteral(": ") +
                        f.errorString());
    const bool conhecido = tipo == QLatin1String("F") || tipo == QLatin1String("P") || tipo == QLatin1String("T") ||
                           tipo == QLatin1String("I");
    if (!conhecido)
        return;
    // Only "P" and "I" use this value; "T" brings its own comma in regraVirgula, and "F" has no
    // separator because its columns stand at fixed positions.
    const QChar separador = tipo == QLatin1String("I") ? QLatin1Char('|') : QLatin1Char(';');
    for (query->First(); !query->Eof(); query->Next()) {
        QString linha;
        for (int n = 1; n <= query->FieldCount(); ++n) {
            TField* campo = query->Fields().at(n - 1);
            // Set before the column is formatted, so that if a rule throws, the log of
            // gerarArquivoExpedicao can name the column, for example "3 - Peso".
            campoAtual_ = QString::number(n) + QStringLiteral(" - ") + campo->FieldName;
            // A column beyond the last mask gets an empty mask instead of an index out of range;
            // numbers and padded text then come out empty.
            const QString mascara = n <= mascaras.size() ? mascaras.at(n - 1) : QString();
            // "F" keeps the blanks of every column, since they hold the positions. In "P" and "I"
            // the first column follows the same fixed rule but is trimmed, and each later one
            // brings its separator with it.
            if (tipo == QLatin1String("F"))
                linha += regraFixa(campo, mascara);
            else if (tipo == QLatin1String("T"))
                linha += regraVirgula(campo, mascara, n == 1);
            else if (n == 1)
                linha += regraFixa(campo, mascara).trimmed();
            else
                linha += regraSeparada(campo, mascara, separador);
        }
        linha += QStringLiteral("\r\n");
        if (f.write(rtl::encode(linha, rtl::Encoding::Ansi)) < 0)
            throw Exception(QStringLiteral("Falha ao gravar o arquivo ") + arquivo + QStringLiteral(": ") +
                            f.errorString());
    }
}

// ---------------------------------------------------------------------------------------------
// One customer's file.

QString TSeguimentosNFe::buscarFormatoLayoutExpedicao(double id_layout) {
    // Gives the letter that selects the file kind, or empty text when the layout does not exist;
    // the caller then creates no file.
    auto q = NovaConsulta({QStringLiteral("SELECT FORMATO FROM KEVRA_VEN.LAYOUT_ARQUIVO_EXP_REC"),
                           QStringLiteral(" WHERE ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT_ARQUIVO_EXP_REC")});
    q->ParamByName(QStringLiteral("ID_LAYOUT_ARQUIVO_EXP_REC"))->SetAsFloat(id_layout);
    q->Open();
    return q->IsEmpty() ? QString() : q->Fields().first()->AsString();
}

// Creates the file of one note, notifies each address and deletes the file. The rows of campos
// must come in the order of the layout's masks. Faults in the layout, the data or the formatting
// are logged and not thrown, so the caller can go on to the next note; only EAbort is passed on
// from those steps.
void TSeguimentosNFe::gerarArquivoExpedicao(TDataSet* campos, const QString& numero, double id_entidade, double id_nota,
                                            double id_layout, const QString&, double codigo_empresa) {
    // DISTINCT keeps an address registered twice from being notified twice, and TIPO counts only
    // where TIPO_MAIL is null. Whether there are addresses at all is looked at after the file is
    // built.
    auto emails = NovaConsulta(
        {QStringLiteral("SELECT DISTINCT EE.EMAIL"), QStringLiteral("  FROM KEVRA_VEN.ENTIDADE_EMAIL EE"),
         QStringLiteral(" WHERE EE.ID_ENTIDADE = :id_entidade"),
         QStringLiteral("   AND NVL(EE.TIPO_MAIL, EE.TIPO) = 'FA'"), QStringLiteral("   AND EE.EMAIL IS NOT NULL"),
         QStringLiteral("   AND EXISTS (SELECT 1 FROM KEVRA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = :codigo_empresa)")});
    emails->ParamByName(QStringLiteral("id_entidade"))->SetAsFloat(id_entidade);
    emails->ParamByName(QStringLiteral("codigo_empresa"))->SetAsFloat(codigo_empresa);
    emails->Open();

    // The statement's names come from the layout tables only; a name that could carry more
    // than a column and its alias is refused.
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    QStringList sql{QStringLiteral("SELECT")};
    bool primeira = true;
    for (campos->First(); !campos->Eof(); campos->Next()) {
        const QString campo = campos->FieldByName(QStringLiteral("CAMPO"))->AsString().trimmed();
        const QString descricao = campos->FieldByName(QStringLiteral("DESCRICAO"))->AsString();
        if (!identificador.match(campo).hasMatch() || descricao.contains(QLatin1Char('"')) || descricao.isEmpty()) {
            log(QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout "
                               "configurado possui o campo ") +
                    campo + QStringLiteral(" com problema de formato.") +
                    QStringLiteral(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! "),
                clRed);
            return;
        }
        // The description becomes the column's alias and so its FieldName, the label that
        // tipoCampo and the JSON and CSV branches test for "Texto Fixo", "Data", "HORA" or
        // "Zeros". It is also the JSON key and the CSV heading. PESO described as "Peso Bruto"
        // gives TMP.PESO AS "Peso Bruto".
        sql << (primeira ? QStringLiteral("  TMP.") : QStringLiteral(" ,TMP.")) + campo + QStringLiteral(" AS \"") +
                   descricao + QLatin1Char('"');
        primeira = false;
    }
    sql << QStringLiteral(" FROM ( SELECT V.*")
        << QStringLiteral("          FROM KEVRA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC V ")
        << QStringLiteral("         WHERE V.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ") << QStringLiteral("        ) TMP");
    auto dados = NovaConsulta(sql);
    dados->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsFloat(id_nota);
    try {
        // The statement is put together from the layout's rows, so a column the view does not have
        // shows up only here. It is logged as a layout problem and the note is skipped.
        dados->Open();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        log(QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout "
                           "configurado possui o campo  com problema de formato.") +
                QStringLiteral(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! ") +
                e.Message,
            clRed);
        return;
    }
    if (dados->IsEmpty()) {
        log(QStringLiteral("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por Leitora "
                           "para envio do Arquivo por E-mail!"),
            clRed);
        return;
    }
    // The note's number names the file: digits only, or no file at all.
    QString numeroArquivo;
    try {
        numeroArquivo = os::digitsForFileName(numero.trimmed(), 1, 15, QStringLiteral("Número do documento"));
    } catch (const Exception& e) {
        log(QStringLiteral("Arquivo Layout Da Expedição não foi gerado: ") + e.Message, clRed);
        return;
    }
    // Cleared so that an error raised before the first column is reached does not name a column of
    // the previous note.
    campoAtual_.clear();
    try {
        // Set before any formatting, so it records that a file was attempted, not that it was
        // sent.
        FcontrolaExibicaoMSGExpedicao = 1;
        const QString base = c_.pastaTemporaria + QStringLiteral("EXPEDICAO_NF") + numeroArquivo;
        const QString letra = buscarFormatoLayoutExpedicao(id_layout).trimmed();
        // Stays empty when the letter is none of T, P, F, I, J or E; then nothing is notified or
        // deleted below.
        QString arquivo;
        if (letra == QLatin1String("T") || letra == QLatin1String("P") || letra == QLatin1String("F") ||
            letra == QLatin1String("I")) {
            arquivo = base + QStringLiteral(".txt");
            gravarArquivoLayout(dados.get(), letra, id_layout, arquivo);
        } else if (letra == QLatin1String("J") || letra == QLatin1String("E")) {
            const QStringList mascaras = mascarasLayout(id_layout);
            // Takes an index from 0, while gravarArquivoLayout counts its columns from 1. A column
            // without a mask gets an empty one.
            const auto mascara = [&](int i) { return i < mascaras.size() ? mascaras.at(i) : QString(); };
            arquivo = base + (letra == QLatin1String("J") ? QStringLiteral(".json") : QStringLiteral(".csv"));
            QFile::remove(arquivo);
            QString texto;
            if (letra == QLatin1String("J")) {
                // The ordered kind of the library keeps the keys in the layout's column order.
                // Within an object the label is the key, so a second column with the same label
                // overwrites the value of the first.
                nlohmann::ordered_json lista = nlohmann::ordered_json::array();
                for (dados->First(); !dados->Eof(); dados->Next()) {
                    nlohmann::ordered_json objeto = nlohmann::ordered_json::object();
                    for (int i = 0; i < dados->FieldCount(); ++i) {
                        TField* campo = dados->Fields().at(i);
                        campoAtual_ = QString::number(i + 1) + QStringLiteral(" - ") + campo->FieldName;
                        const std::string nome = campo->FieldName.toStdString();
                        // Numbers go out as JSON numbers without their mask, and a null number as
                        // JSON null. A null in a text column becomes an empty string instead.
                        if (campo->IsNumeric()) {
                            objeto[nome] =
                                campo->IsNull() ? nlohmann::ordered_json() : nlohmann::ordered_json(campo->AsFloat());
                            continue;
                        }
                        QString valor =
                            campo->FieldName.left(10) == QLatin1String("Texto Fixo") ? mascara(i) : textoCampo(campo);
                        TDateTime data;
                        // In this kind the mask changes only values that read as dates; other text
                        // is written as it is. The check for an empty mask leaves a date in its
                        // original form when the layout gives no format.
                        if (lerData(valor, data) && !mascara(i).isEmpty())
                            valor = FormatDateTime(mascara(i), data);
                        objeto[nome] = valor.toStdString();
                    }
                    lista.push_back(objeto);
                }
                texto = QString::fromStdString(lista.dump()) + QStringLiteral("\r\n");
            } else {
                QStringList nomes;
                for (TField* campo : dados->Fields())
                    nomes << campo->FieldName;
                texto = nomes.join(QLatin1Char(';')) + QStringLiteral("\r\n");
                for (dados->First(); !dados->Eof(); dados->Next()) {
                    QStringList valores;
                    for (int i = 0; i < dados->FieldCount(); ++i) {
                        TField* campo = dados->Fields().at(i);
                        campoAtual_ = QString::number(i + 1) + QStringLiteral(" - ") + campo->FieldName;
                        const QString m = mascara(i);
                        const bool fixo = campo->FieldName.left(10) == QLatin1String("Texto Fixo");
                        QString valor;
                        if (campo->IsNumeric()) {
                            valor = campo->IsNull() && m.startsWith(QLatin1Char('9'))
                                        ? QStringLiteral(" ")
                                        : formatarNumeroLayout(m, campo->Value());
                        } else {
                            // The tests follow the order of the fixed rules in tipoCampo: "Data"
                            // comes before "HORA", so a label with both gives the date alone.
                            if (fixo)
                                valor = m;
                            else if (campo->FieldName.startsWith(QLatin1String("Data")))
                                valor = textoCampo(campo);
                            else if (campo->FieldName.toUpper().contains(QLatin1String("HORA")))
                                valor = formatarDataHoraLayout(textoDataHora(campo), m);
                            else if (!m.startsWith(QLatin1Char('0')) && !m.startsWith(QLatin1Char('9')))
                                valor = formatarTextoLayout(m, textoCampo(campo));
                            else
                                valor = formatarNumeroLayout(m, campo->IsNull() ? QVariant(0) : campo->Value());
                            // passoDataMascara tells only fixed text apart from the rest, so Outro
                            // can stand for every other kind here.
                            valor = passoDataMascara(valor, m, fixo ? Tipo::TextoFixo : Tipo::Outro);
                        }
                        // The trim takes off the blanks formatarTextoLayout added, but its cut
                        // remains: under "XXXXX" the value "ABCDEFG" stays "ABCDE".
                        valores << valor.trimmed();
                    }
                    texto += valores.join(QLatin1Char(';')) + QStringLiteral("\r\n");
                }
            }
            // The JSON and CSV text is complete before the file is opened, so a formatting error
            // in these kinds leaves no partial file.
            QFile f(arquivo);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                f.write(rtl::encode(texto, rtl::Encoding::Ansi)) < 0)
                throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
        }
        if (!arquivo.isEmpty()) {
            // The id goes through qint64 because QString::number on a double keeps six significant
            // digits and would turn 1234567 into "1.23457e+06".
            for (emails->First(); !emails->Eof(); emails->Next())
                notificarArquivoExpedicao(arquivo, emails->Fields().first()->AsString(),
                                          QString::number(qint64(id_nota)), numero, codigo_empresa);
            // One file serves all the addresses, so it is deleted only after the last of them. The
            // notification must have finished with it by the time its call returns.
            QFile::remove(arquivo);
        }
        if (emails->IsEmpty())
            log(QStringLiteral("Este cliente não possui email parametrizado no cadastro de entidade, para o "
                               "recebimento do documento ") +
                    numero + QStringLiteral("!"),
                clRed);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        log(QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout "
                           "configurado possui o campo ") +
                campoAtual_ + QStringLiteral(" com problema de formato.") +
                QStringLiteral(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! ") +
                e.Message,
            clRed);
    }
}

// Creates the notification for one address, with subject and message from the automatic text set
// in the company's parameters. A missing text or a failed insert is logged and not thrown, so the
// remaining addresses still get their turn.
void TSeguimentosNFe::notificarArquivoExpedicao(const QString& arquivo, const QString& email, const QString& id_nota,
                                                const QString&, double codigo_empresa) {
    auto texto = NovaConsulta(
        {QStringLiteral(
             "SELECT P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL ID_AUTO_TEXTO, A.MENSAGEM, A.ASSUNTO, PN.REMETENTE_DEFAULT"),
         QStringLiteral("  FROM KEVRA_VEN.PARAMETROS P"),
         QStringLiteral("  JOIN KEVRA.AUTO_TEXTO A ON A.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL"),
         QStringLiteral(
             "  JOIN KEVRA.PROCESSO_NOTIFICACAO PN ON PN.ID_PROCESSO_NOTIFICACAO = A.ID_PROCESSO_NOTIFICACAO"),
         QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
         QStringLiteral("   AND PN.ID_PROCESSO_NOTIFICACAO = 7")});
    texto->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetAsFloat(codigo_empresa);
    texto->Open();
    // Kept in the object because enviarArquivosExpedicao reads it after its loop, to decide on the
    // closing message.
    vExisteAutoTexto = !texto->IsEmpty();
    if (!vExisteAutoTexto) {
        log(QStringLiteral("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi "
                           "configurado! Por favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo "
                           "Expedição!"),
            clRed);
        return;
    }
    // The order number the load's list shows for the note the file is of: the list's cursor
    // stands on whatever row the user left it, so the note's own row is looked up (a note the list
    // does not hold names its own order).
    QString numeroPedido = c_.numeroPedidoRomaneio ? c_.numeroPedidoRomaneio(id_nota.toDouble()) : QString();
    // Null and empty differ here: an empty but non-null answer from the list is taken as it is,
    // and only a null one leads to the query.
    if (numeroPedido.isNull()) {
        auto pedido =
            NovaConsulta({QStringLiteral("SELECT P.NUMERO_PEDIDO FROM KEVRA_MAT.NOTA_SAIDA S"),
                          QStringLiteral("  JOIN KEVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO"),
                          QStringLiteral(" WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL")});
        pedido->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsFloat(id_nota.toDouble());
        pedido->Open();
        numeroPedido = pedido->IsEmpty() ? QString() : pedido->Fields().first()->AsString();
    }
    // Takes its text by value and replaces the placeholder in any letter case: with order 4711,
    // "Pedido <numero_pedido>" becomes "Pedido 4711". Without an order number the placeholder is
    // simply removed.
    const auto trocar = [&](QString s) {
        return s.replace(QStringLiteral("<NUMERO_PEDIDO>"), numeroPedido, Qt::CaseInsensitive);
    };
    try {
        inserirNotificacao(7, texto->FieldByName(QStringLiteral("REMETENTE_DEFAULT"))->AsString(), email,
                           trocar(texto->FieldByName(QStringLiteral("ASSUNTO"))->AsString()),
                           trocar(texto->FieldByName(QStringLiteral("MENSAGEM"))->AsString()), id_nota, codigo_empresa,
                           {arquivo});
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        log(QStringLiteral(
                "ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ") +
                e.Message,
            clRed);
    }
}

// Goes through the notes and calls gerarArquivoExpedicao for those whose customer wants the file
// and has a usable layout. A customer without a preference row is skipped silently, while an
// unusable layout is logged.
void TSeguimentosNFe::enviarArquivosExpedicao(TDataSet* notas) {
    bool cabecalho = false;
    for (notas->First(); !notas->Eof(); notas->Next()) {
        // Starts again at 0 for every note and is raised by gerarArquivoExpedicao, so after the
        // loop it speaks for the last note gone through.
        FcontrolaExibicaoMSGExpedicao = 0;
        const double entidade = notas->FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->AsFloat();
        auto preferencia = NovaConsulta(
            {QStringLiteral("SELECT C.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, C.ID_LAYOUT_ARQUIVO_EXP_REC"),
             QStringLiteral("  FROM KEVRA_FIN.CLIENTE C JOIN KEVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE"),
             QStringLiteral(" WHERE E.ID_ENTIDADE = :ID_ENTIDADE_DEST")});
        preferencia->ParamByName(QStringLiteral("ID_ENTIDADE_DEST"))->SetAsFloat(entidade);
        preferencia->Open();
        if (preferencia->IsEmpty())
            continue;
        const QString layout = preferencia->FieldByName(QStringLiteral("ID_LAYOUT_ARQUIVO_EXP_REC"))->AsString();
        // Returns a row only for a layout that cannot be used: 'A' when it is inactive, 'B' when
        // it is active but not meant for expedition. No row means there is no objection. The
        // sending flag is tested afterwards, so these messages also appear for customers who have
        // sending turned off.
        auto verifica = NovaConsulta(
            {QStringLiteral("SELECT CASE WHEN L.ATIVO = 0 THEN 'A' WHEN L.ATIVO = 1 AND L.EXPEDICAO = 0 THEN 'B' END "
                            "QUERY"),
             QStringLiteral("  FROM KEVRA_VEN.LAYOUT_ARQUIVO_EXP_REC L"),
             QStringLiteral(" WHERE L.ID_LAYOUT_ARQUIVO_EXP_REC = :id_layout_parameto"),
             QStringLiteral("   AND (L.ATIVO = 0 OR (L.ATIVO = 1 AND L.EXPEDICAO = 0))")});
        verifica->Name = QStringLiteral("Q_VerificaLayoutExp");
        verifica->ParamByName(QStringLiteral("id_layout_parameto"))->SetAsFloat(layout.toDouble());
        verifica->Open();
        const QString veredito = verifica->IsEmpty() ? QString() : verifica->Fields().first()->AsString();
        const QString inicio = QStringLiteral("Arquivo Expedição não enviado porque o Layout ") + layout +
                               QStringLiteral(" parametrizado nas Preferências do Cliente ") +
                               QString::number(qint64(entidade));
        if (veredito == QLatin1String("A")) {
            log(inicio + QStringLiteral(" não está Ativo."), clRed);
            continue;
        }
        if (veredito == QLatin1String("B")) {
            log(inicio + QStringLiteral(" não é do tipo Expedição."), clRed);
            continue;
        }
        if (preferencia->FieldByName(QStringLiteral("ENVIAR_ARQUIVO_EXPEDICAO_EMAIL"))->AsInteger() != 1)
            continue;
        // The two opening lines are logged once per run, and only when some note gets as far as
        // needing a file.
        if (!cabecalho) {
            log(QStringLiteral("Configurando Layout Da Expedição para envio de email..."), clBlack);
            log(QStringLiteral("Carregando parâmetros..."), clBlack);
            cabecalho = true;
        }
        // The order of these rows becomes the column order of the file, while the masks are read
        // separately by mascarasLayout, so ORDEM has to give the same sequence in both. A layout
        // without fields produces no file and no message.
        auto campos =
            NovaConsulta({QStringLiteral("SELECT A.CAMPO, D.DESCRICAO, A.FORMATO"),
                          QStringLiteral("  FROM KEVRA_VEN.V_ARQUIVO_EXPEDICAO A"),
                          QStringLiteral("  JOIN KEVRA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP D ON D.CAMPO = A.CAMPO"),
                          QStringLiteral(" WHERE A.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT_ARQUIVO_EXP_REC"),
                          QStringLiteral(" ORDER BY A.ORDEM")});
        campos->Name = QStringLiteral("Q_LayoutArquivoCampos");
        campos->ParamByName(QStringLiteral("ID_LAYOUT_ARQUIVO_EXP_REC"))->SetAsFloat(layout.toDouble());
        campos->Open();
        if (!campos->IsEmpty())
            gerarArquivoExpedicao(campos.get(), notas->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString(),
                                  entidade, notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(),
                                  layout.toDouble(), notas->FieldByName(QStringLiteral("NOME_DEST"))->AsString(),
                                  notas->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
    }
    if (FcontrolaExibicaoMSGExpedicao == 1 && vExisteAutoTexto)
        log(QStringLiteral("Envio de email com o Layout da Expedição finalizado."), clBlack);
}
