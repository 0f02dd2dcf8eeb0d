#pragma once

// The print of the transit guide or the sanitary inspection certificate of one outgoing
// invoice of meat products, on the pre-printed form of the plant, on a dot-matrix printer.
// The dialog takes the print values, loads the invoice's product lines, sets the page of the
// configured layout and hands the page to that layout's routine, which prints through the
// dialog's public fields and its totals blocks.
//
// Layout routines are registered by the configured names (KEVRA.CONFIG_KEVRA columns
// IMPRIME_GUIA_TRANSITO and IMPRIME_CERTIFICADO_INSPECAO); this module brings one generic
// layout per document, "ex_impressao_guia_transito_padrao" and
// "ex_impressao_certificado_sanitario_padrao". A plant's registration number (the S.I.F.) is
// a setting of its layout: [Layouts] RegistroVinsketa, RegistroPomBrita, RegistroHaskeli of
// the installation file.

#include <functional>

#include <QDate>

#include "framework/C_Print_Form.h"

class TDateTimePicker;
class TEdit;
class TLabel;
class TMemo;
class TNumEdit;
class TQuery;
class TRadioGroup;
namespace report {
class TRDprint;
enum class TipoFonte;
}  // namespace report

class TF_Rel_Nota_Avulsa_Certificado_Inspecao;

// A layout routine: prints the page's body while RDprint1 is open.
using LayoutCertificado = std::function<void(TF_Rel_Nota_Avulsa_Certificado_Inspecao*& form)>;
void RegistraLayoutCertificado(const QString& nome, LayoutCertificado layout);
void RemoveLayoutCertificado(const QString& nome);

class TF_Rel_Nota_Avulsa_Certificado_Inspecao : public TF_Print_Form {
public:
    // The centre's selected-NF-e query, standing on the invoice to print (columns
    // SEQUENCIAL_NOTA, CIDADE and NOME_EMPRESA).
    TF_Rel_Nota_Avulsa_Certificado_Inspecao(TComponent* owner, TQuery* Q_NFeSelecionada);
    ~TF_Rel_Nota_Avulsa_Certificado_Inspecao() override;
    QString ClassName() const override { return QStringLiteral("TF_Rel_Nota_Avulsa_Certificado_Inspecao"); }

    TRadioGroup* rgTipoDocumento = nullptr;
    TEdit* edSerie = nullptr;
    TEdit* edGrau1 = nullptr;
    TEdit* edGrau2 = nullptr;
    TNumEdit* edVias = nullptr;
    TDateTimePicker* AdrockDateTimeEdit3 = nullptr;
    TEdit* edNumeroLacre = nullptr;
    TEdit* edtEstabelecimentoOrigem = nullptr;
    TEdit* edMeioTransporte = nullptr;
    TEdit* edPlaca = nullptr;
    TMemo* Memo1 = nullptr;
    TEdit* EdtSif = nullptr;
    TLabel* LblSIF = nullptr;

    TQuery* Q_Verifica_Imprime_Dados = nullptr;
    TQuery* Q_Parametro_Impressao = nullptr;
    TQuery* Q_Relatorio = nullptr;
    TQuery* Q_RelatorioVinsketa = nullptr;
    report::TRDprint* RDprint1 = nullptr;

    double Total_Quantidade = 0, Total_Peso = 0, Total_Formulario_Qtde = 0, Total_Formulario_Peso = 0;
    QString Consignatario_Ini, Consignatario_Fim, Destino_Ini, Destino_Fim;
    bool ImprimeDiversos = false, ChecouDiversos = false;
    int layout_comestivel = 0;
    // The column origin of the totals blocks.
    int Col = 0;

    void FormShow(TObject* Sender) override;
    void B_VisualizaClick(TObject* Sender) override;
    void B_ImprimeClick(TObject* Sender) override;

    void VerificaDiversos();
    static QString RemoveChar(const QString& Line);
    int VerificaProdutoComestivelNaoComestivel();

    void ImprimeTotaisCertificadoSanitario();
    void ImprimeTotaisGuiaTransitoVinsketa();
    void ImprimeTotaisGuiaTransitoVinsketaCassilandia();
    void ImprimeTotaisCertificadoSanitarioPomBrita();
    void ImprimeTotaisGuiaTransitoPomBrita();
    void ImprimeTotaisGuiaTransitoHaskeli();

    // The day the place and date row prints (today unless a test sets it).
    QDate DataImpressao;

    struct LinhaBloco;

private:
    void ExecutaLayoutCertificado();
    void ExecutaLayoutGuia();
    void executaLayout(const QString& coluna, const QString& mensagem);
    void imprimeBloco(const QList<LinhaBloco>& linhas, bool metodoC, const QString& registro, const QDate& data,
                      bool ano2);
    bool comDados() const;

    TQuery* nfeSelecionada_;
};

extern TF_Rel_Nota_Avulsa_Certificado_Inspecao* F_Rel_Nota_Avulsa_Certificado_Inspecao;
