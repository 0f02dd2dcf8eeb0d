#pragma once

// The document-manager service's reply and request texts, free of any screen: the URL-encoding
// the service expects, the fields of a delimited reply line and the reading of one consult
// line into a document result with the service's situation texts mapped to situation letters.

#include <QString>
#include <QStringList>

#include "edoc/common/ClienteManager.h"
#include "edoc/common/ErroServico.h"
#include "shared/U_KEVRA.h"

// Which page of the centre reads a consult line: the MDF-e page reads the closing fields, the
// others the recipient XML at the end of the line.
enum class TPaginaManager { Outra, NFe, CTe, MDFe, NFSe };

// The non-blank lines of a reply, CR and LF both ending a line.
QStringList LinhasManager(const QString& resposta);

// The fields of a reply line; the delimiter is a plain substring of one or more characters.
QStringList CamposManager(const QString& linha, const QString& delimitador);

// The situation letter of a service's situation text (compared upper-cased) given the
// return's motive; texts the map does not know stay as received.
QString SituacaoManager(const QString& situacao, const QString& descricaoRetorno, bool epec, bool paginaMDFe);

// Whether a text is an access key: 44 digits, the last the modulo-11 check digit of the others.
bool ChaveAcessoManagerValida(const QString& chave);

// The leading document of a text when its root element is raiz (the service may append more
// after it); empty when the text does not start with a whole such document.
QString DocumentoXmlManager(const QString& texto, const QString& raiz);
// The recipient's XML of a reply field: the field's first 9 characters dropped, then the leading
// "cteProc" document on the CT-e page, the "nfeProc" document on any other; empty when the rest
// is not such a whole document.
QString CortarXmlProcManager(const QString& texto, TPaginaManager pagina);

// One consult line as a document result; descricaoSituacao is left for the caller (it comes
// from the database). Raises when the line cannot be read, and when it reports an authorisation
// (outside the NFS-e page) without a protocol, without a valid access key or with a rejection's code.
TRetornoManager LerLinhaConsultaManager(const QString& linha, const QString& delimitador, TPaginaManager pagina,
                                        double id_documento);

// The access key of one line of the lot-send reply, read by its position in the line's
// format: a contingency receipt is "key, 999, message" (the key first), any other line "lot,
// key, status, message" (the key second). The status code's position tells the two apart,
// never a "999" found anywhere in the line (a key or a lot number holds such digits). Empty
// when the line has no such field.
QString ChaveLinhaLoteManager(const QString& linha, const QString& delimitador);

// The text after the first occurrence of marca (with the given number of characters more
// dropped), or empty when marca is absent; and the text before marca, or all of it.
QString DepoisDeManager(const QString& texto, const QString& marca, int saltar = 0);
QString AntesDeManager(const QString& texto, const QString& marca);
