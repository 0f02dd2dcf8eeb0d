/*
 * Lets the user pick one operation of the SMP service, sends it with the data of one load and
 * shows the request text with the reply. abrirOperacoesSmp finds the choice in the table from
 * operacoes, reads the load into a Carga and runs the entry's lambda, which builds the request and
 * calls the service proxy. Most requests are filled by field name through soap::TRemotable, and
 * descrever prints a reply from its field descriptions, so a new reply type needs no printer of
 * its own.
 */
#include "DemoSmp.h"

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>

#include "integrations/ApisulLogProd.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/soap/THTTPRIO.h"
#include "shared/U_KEVRA.h"

using namespace ApisulLogProd;

namespace {

constexpr double kRomaneio = 4040;

// What the requests carry of load 4040: the shipper, the tractor's plate, the departure, the
// delivery points and the SMP the trip-monitoring screen stored for it (0/0 before its "Envia").
struct Carga {
    int token = 0;
    QString cnpjEmbarcador;
    QString placa;
    QDateTime saida;
    int numero = 0;
    int ano = 0;
    QStringList pontos;  // "sequence;city;state" of each order of the load
};

// Reads the load in two steps: one row with its header data, then one row per order for the
// delivery points. It throws when the first query finds nothing, so a returned Carga has its
// header filled.
Carga lerCarga() {
    Carga c;
    auto q = NovaConsulta(
        {QStringLiteral("SELECT A.TOKEN, P.CNPJ_EMBARCADOR_APISULLOG, R.PLACA_VEICULO, R.DATA_SAIDA, "
                        "R.ID_INTEGRACAO_APISUL"),
         QStringLiteral(
             "  FROM KEVRA_VEN.ROMANEIO R JOIN KEVRA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
         QStringLiteral("  LEFT JOIN KEVRA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = P.ID_API_APISUL"),
         QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO")});
    q->ParamByName(QStringLiteral("ROMANEIO"))->SetAsFloat(kRomaneio);
    q->Open();
    // The API record is joined with a left join, so a company without one still gives a row. An
    // empty result therefore means that the load or its company's parameters are missing, not the
    // token.
    if (q->IsEmpty())
        throw Exception(QStringLiteral("O romaneio 4040 da empresa 4 não está na base de demonstração."));
    c.token = q->FieldByName(QStringLiteral("TOKEN"))->AsInteger();
    c.cnpjEmbarcador = q->FieldByName(QStringLiteral("CNPJ_EMBARCADOR_APISULLOG"))->AsString();
    c.placa = q->FieldByName(QStringLiteral("PLACA_VEICULO"))->AsString();
    c.saida = DateTimeToQDateTime(q->FieldByName(QStringLiteral("DATA_SAIDA"))->AsDateTime());
    // The stored id has the form number/year: "1234/2025" gives numero 1234 and ano 2025. Text
    // without exactly one slash, the empty string included, leaves both at 0.
    const QStringList smp = q->FieldByName(QStringLiteral("ID_INTEGRACAO_APISUL"))->AsString().split(QLatin1Char('/'));
    if (smp.size() == 2) {
        c.numero = smp[0].toInt();
        c.ano = smp[1].toInt();
    }
    // The order's own delivery place decides the city when it has one; otherwise NVL falls back to
    // the customer's city. The sort gives the points the sequence in which they are later sent.
    auto pontos = NovaConsulta(
        {QStringLiteral("SELECT PD.ORDEM_CARREGAMENTO, CI.DESCRICAO CIDADE, CI.UF"),
         QStringLiteral(
             "  FROM KEVRA_VEN.PEDIDO PD JOIN KEVRA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE"),
         QStringLiteral(
             "  LEFT JOIN KEVRA_FIN.LOCAL_ENTREGA LE ON LE.SEQUENCIAL_LOCAL_ENTREGA = PD.SEQUENCIAL_LOCAL_ENTREGA"),
         QStringLiteral("  LEFT JOIN KEVRA_FIN.CIDADE CI ON CI.ID_CIDADE = NVL(LE.ID_CIDADE, CL.ID_CIDADE)"),
         QStringLiteral(" WHERE PD.SEQUENCIAL_ROMANEIO = :ROMANEIO ORDER BY PD.ORDEM_CARREGAMENTO")});
    pontos->ParamByName(QStringLiteral("ROMANEIO"))->SetAsFloat(kRomaneio);
    // Gives lines such as "1;Campinas;SP". The readers split them at the semicolons again, so a
    // city name must not contain one.
    for (pontos->Open(); !pontos->Eof(); pontos->Next())
        c.pontos << pontos->FieldByName(QStringLiteral("ORDEM_CARREGAMENTO"))->AsString() + QLatin1Char(';') +
                        pontos->FieldByName(QStringLiteral("CIDADE"))->AsString() + QLatin1Char(';') +
                        pontos->FieldByName(QStringLiteral("UF"))->AsString();
    return c;
}

// Creates an empty request object from a type name. The name is looked up at run time, so a
// misspelt one passes the compiler and shows only when the operation is chosen.
std::unique_ptr<soap::TRemotable> novo(const char* tipo) {
    return soap::TypeRegistry::create(registered(tipo));
}

// The SMP's number and year, in the fields of that name.
void smpDe(soap::TRemotable& r, const Carga& c) {
    r.setInteger(QStringLiteral("AnoSMP"), c.ano);
    r.setInteger(QStringLiteral("NumeroSMP"), c.numero);
}

// One delivery point of the load, as an object of `tipo` (a point of the SMP or of a pre-SMP).
std::unique_ptr<soap::TRemotable> ponto(const char* tipo, const QString& linha) {
    // Part 0 is the loading order, 1 the city and 2 the state. QStringList::value gives an empty
    // string for a part that is absent, where an index would be out of range.
    const QStringList p = linha.split(QLatin1Char(';'));
    auto r = novo(tipo);
    r->setString(QStringLiteral("Cidade"), p.value(1));
    r->setString(QStringLiteral("Estado"), p.value(2));
    r->setInteger(QStringLiteral("IdTipoPontoSMP"), 2);
    r->setString(QStringLiteral("Identificador"), p.value(0));
    return r;
}

// Keeps the load's order. The returned vector owns the objects, and callers move it into the
// request.
std::vector<std::unique_ptr<soap::TRemotable>> pontos(const char* tipo, const Carga& c) {
    std::vector<std::unique_ptr<soap::TRemotable>> lista;
    for (const QString& linha : c.pontos)
        lista.push_back(ponto(tipo, linha));
    return lista;
}

// Vehicles travel as a list, so the single tractor becomes a list of one. It is filled with
// push_back because an initializer list would have to copy the unique_ptr.
std::vector<std::unique_ptr<soap::TRemotable>> veiculo(const char* tipo, const Carga& c) {
    auto v = novo(tipo);
    v->setString(QStringLiteral("Placa"), c.placa);
    std::vector<std::unique_ptr<soap::TRemotable>> lista;
    lista.push_back(std::move(v));
    return lista;
}

// One selectable operation: the name the user sees and the call that builds the request from the
// load and sends it. The result is a base-class pointer so that different reply types fit one
// table, and it may be null.
struct Operacao {
    QString nome;
    std::function<std::unique_ptr<soap::TRemotable>(ISMP&, const Carga&)> enviar;
};

// Built on first use and kept, so references into it stay valid. An entry's position is also the
// position of its name in the selection list, which is how the choice is found again.
const std::vector<Operacao>& operacoes() {
    static const std::vector<Operacao> lista{
        {QStringLiteral("BuscaListaSMP"), [](ISMP& s, const Carga& c) { return s.BuscaListaSMP(c.token); }},
        {QStringLiteral("InserePontoSMP"),
         [](ISMP& s, const Carga& c) -> std::unique_ptr<soap::TRemotable> {
             // This operation takes a list of the concrete point class and not of TRemotable, so
             // pontos cannot supply it. The same three parts of each line are set through the
             // typed setters.
             std::vector<std::unique_ptr<SMPPontoModeloIntegracao>> lista;
             for (const QString& linha : c.pontos) {
                 const QStringList p = linha.split(QLatin1Char(';'));
                 auto r = std::make_unique<SMPPontoModeloIntegracao>();
                 r->setCidade(p.value(1));
                 r->setEstado(p.value(2));
                 r->setIdTipoPontoSMP(2);
                 r->setIdentificador(p.value(0));
                 lista.push_back(std::move(r));
             }
             return s.InserePontoSMP(c.token, std::move(lista), c.numero);
         }},
        {QStringLiteral("FinalizaSMP"),
         [](ISMP& s, const Carga& c) {
             // The call only borrows the request through r.get(): the lambda keeps ownership and
             // destroys the object after the reply is in. The entries below follow the same
             // pattern.
             auto r = novo("FinalizaSMPModeloIntegracao");
             smpDe(*r, c);
             return s.FinalizaSMP(c.token, r.get());
         }},
        {QStringLiteral("BuscaTiposCarga"),
         [](ISMP& s, const Carga& c) {
             auto r = novo("BuscaTiposCargaModeloIntegracao");
             r->setString(QStringLiteral("TipoCarga"), QStringLiteral("Alimentos"));
             return s.BuscaTiposCarga(c.token, r.get());
         }},
        {QStringLiteral("BuscaTipoCarga"),
         [](ISMP& s, const Carga& c) {
             auto r = novo("BuscaTipoCargaModeloIntegracao");
             r->setString(QStringLiteral("TipoCarga"), QStringLiteral("Carga paletizada"));
             return s.BuscaTipoCarga(c.token, r.get());
         }},
        {QStringLiteral("BuscaSMPPlanoViagem"),
         [](ISMP& s, const Carga& c) {
             // Number and year belong to the nested filter, not to the outer request. They are set
             // first because the filter is then moved away and can no longer be used here.
             auto filtro = novo("FiltroBuscaSMPPlanoViagem");
             smpDe(*filtro, c);
             auto r = novo("BuscaSMPPlanoViagemModeloIntegracao");
             r->appendItem(QStringLiteral("BuscaSMPPlanoViagem"), std::move(filtro));
             return s.BuscaSMPPlanoViagem(c.token, r.get());
         }},
        {QStringLiteral("AtualizaPreSMPCarregamento"),
         [](ISMP& s, const Carga& c) {
             auto r = novo("PreSMPCarregamentoModeloIntegracao");
             smpDe(*r, c);
             r->setString(QStringLiteral("CNPJEmbarcador"), c.cnpjEmbarcador);
             r->setDateTime(QStringLiteral("DataInicioCarregamento"), soap::XsdDateTime::fromDateTime(c.saida));
             // kRomaneio is a double because the query parameter takes a float; FloatToStr turns
             // it into the text "4040".
             r->setString(QStringLiteral("DocumentoControle"), FloatToStr(kRomaneio));
             r->setItems(QStringLiteral("Pontos"), pontos("SMPPontoModeloIntegracao", c));
             r->setItems(QStringLiteral("Veiculos"), veiculo("VeiculoModeloIntegracao", c));
             return s.AtualizaPreSMPCarregamento(c.token, r.get());
         }},
        {QStringLiteral("ReprogramaSMP"),
         [](ISMP& s, const Carga& c) {
             auto r = novo("ReprogramaSMPModeloIntegracao");
             smpDe(*r, c);
             r->setString(QStringLiteral("NomeRota"), QStringLiteral("Curitiba - Campinas"));
             // The shared helper builds the points, and the field that only this request sets is
             // added before the list is moved in.
             std::vector<std::unique_ptr<soap::TRemotable>> lista = pontos("SMPPontoReprogramacaoModeloIntegracao", c);
             for (auto& p : lista)
                 p->setInteger(QStringLiteral("StatusPonto"), 1);
             r->setItems(QStringLiteral("Pontos"), std::move(lista));
             return s.ReprogramaSMP(c.token, r.get());
         }},
        {QStringLiteral("InserePreSMP"),
         [](ISMP& s, const Carga& c) {
             // Unlike the loading update above, this request carries no SMP number or year. The
             // load's own number goes along in DocumentoControle.
             auto r = novo("PreSMPModeloIntegracao");
             r->setString(QStringLiteral("CNPJEmbarcador"), c.cnpjEmbarcador);
             r->setDateTime(QStringLiteral("DataInicioViagem"), soap::XsdDateTime::fromDateTime(c.saida));
             r->setString(QStringLiteral("DocumentoControle"), FloatToStr(kRomaneio));
             r->setInteger(QStringLiteral("IdTipoOperacao"), 1);
             r->setItems(QStringLiteral("Pontos"), pontos("PreSMPPontoModeloIntegracao", c));
             r->setItems(QStringLiteral("Veiculos"), veiculo("PreSMPVeiculoModeloIntegracao", c));
             return s.InserePreSMP(c.token, r.get());
         }},
    };
    return lista;
}

// The fields of a reply as read, one per line, nested objects and list items indented.
void descrever(const soap::TRemotable& r, const QString& recuo, QString& saida) {
    // fields() describes the type and value(i) holds what was read for the same index, so the two
    // are walked in step. Fields absent from the reply are skipped, which keeps them apart from
    // fields that came empty or nil.
    for (int i = 0; i < r.fields().size(); ++i) {
        const soap::FieldInfo& f = r.fields().at(i);
        const soap::FieldValue& v = r.value(i);
        if (!v.specified)
            continue;
        saida += recuo + f.name + QStringLiteral(": ");
        if (v.nil)
            saida += QStringLiteral("(nil)\n");
        else if (f.type == soap::XsdType::Object && v.object) {
            // Each level adds two blanks: a reply printed with an indent of two shows the fields
            // of its nested object with four.
            saida += QLatin1Char('\n');
            descrever(*v.object, recuo + QStringLiteral("  "), saida);
        } else if (f.type == soap::XsdType::List) {
            saida += QString::number(v.items.size()) + QStringLiteral(" item(ns)\n");
            for (const auto& item : v.items)
                descrever(*item, recuo + QStringLiteral("  "), saida);
        } else
            saida += v.text + QLatin1Char('\n');
    }
}

}  // namespace

void abrirOperacoesSmp() {
    QStringList nomes;
    for (const Operacao& o : operacoes())
        nomes << o.nome;
    bool ok = false;
    const QString escolhida =
        QInputDialog::getItem(nullptr, QStringLiteral("SMP"), QStringLiteral("Operação:"), nomes, 0, false, &ok);
    if (!ok)
        return;
    // The list is not editable, so the returned text is one of nomes and indexOf finds it. A text
    // from elsewhere would give -1, which is no valid index.
    const Operacao& operacao = operacoes()[size_t(nomes.indexOf(escolhida))];
    QString requisicao, resultado;
    try {
        const Carga carga = lerCarga();
        soap::THTTPRIO rio;
        // Writes into a local outside the try block, so the request can still be shown when the
        // service answers with an error. The hook must be set before the operation is sent.
        rio.OnBeforeExecute = [&requisicao](const QString&, const QString& texto) { requisicao = texto; };
        // rio is declared before servico and is therefore destroyed after it, so the proxy does
        // not outlive the HTTP object it was given.
        auto servico = GetISMP(false, QString(), &rio);
        const std::unique_ptr<soap::TRemotable> resposta = operacao.enviar(*servico, carga);
        if (!resposta) {
            resultado = QStringLiteral("O serviço respondeu sem resultado.");
        } else {
            resultado = resposta->type().name + QStringLiteral(":\n");
            descrever(*resposta, QStringLiteral("  "), resultado);
        }
    } catch (const Exception& e) {
        // Also reached when lerCarga throws; no request has gone out then, and the request part of
        // the window stays empty.
        resultado = QStringLiteral("Resposta do serviço: ") + e.Message;
    }
    // The account's token is the service's password: it is not shown.
    requisicao.replace(QRegularExpression(QStringLiteral("(<(?:\\w+:)?token[^>]*>)[^<]*(</)")),
                       QStringLiteral("\\1***\\2"));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("SMP: ") + operacao.nome + QStringLiteral(" (romaneio 4040)"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* texto =
        new QPlainTextEdit(QStringLiteral("Requisição enviada:\n") + requisicao + QStringLiteral("\n\n") + resultado);
    texto->setReadOnly(true);
    texto->setMinimumSize(720, 480);
    // The text box was made without a parent; adding it to the layout gives it to the dialog,
    // which deletes it when the function ends. The same holds for the button box.
    layout->addWidget(texto);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close);
    // In Qt the Close button has the reject role, so it raises rejected and not accepted.
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(botoes);
    dialog.exec();
}
