#pragma once

// Document models: a report template (kind "R") or a word-processor document with field
// markers "<<FIELD>>" (.docx or .odt; an old .doc is converted once), with the SQL queries that
// feed it and the parameters the user fills in. The screen picks a model the user's groups
// reach, builds a panel from its parameters, runs its queries with those values and previews,
// opens or prints the result. Two entries run a model without showing the screen.

#include <functional>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/C_Print_Form5.h"

class TDataSource;
class TEdit;
class TGroupBox;
class TLabel;
class TParams;
class TQuery;
class TSpeedButton;
class TppReport;

class TF_ImprimeDocumento : public TF_Print_Form5 {
public:
    explicit TF_ImprimeDocumento(TComponent* AOwner);
    ~TF_ImprimeDocumento() override;
    QString ClassName() const override { return QStringLiteral("TF_ImprimeDocumento"); }

    TLabel* lblModelo = nullptr;
    TEdit* edtDocumento = nullptr;
    TSpeedButton* btnDocumento = nullptr;
    TLabel* lblDocumento = nullptr;
    TGroupBox* gbParametros = nullptr;
    TQuery* qryParametros = nullptr;
    TQuery* Q_Reports = nullptr;

    QString NovoDocumento;
    QString AntigoDocumento;
    QString DiretorioTemp;
    TppReport* CurrentReport = nullptr;

    // The time a print run waits for a printer's spool to empty before the next document;
    // when it passes the run stops, naming the printer.
    static int tempoEsperaSpoolMs;
    // The time LibreOffice may take to convert one document.
    static int tempoConversaoMs;
    // Opens a generated document for viewing (the desktop's handler by default).
    static std::function<bool(const QString&)> abrirDocumento;

    // Runs model ID for printing (ImprimeDocumentoSemTela) or viewing without showing the
    // screen; each item of Params whose name is a panel control's (letter case ignored) sets it.
    void ImprimeDocumentoSemTela(double ID, const TParams& Params, TObject* Sender);
    void VisualizaDocumentoSemTela(double ID, const TParams& Params, TObject* Sender);

    // Added to the name of every file a run makes, before its extension ("contrato" + "-97"):
    // the documents of several records of one model keep apart.
    QString sufixoArquivo;
    // The office run ends with "Processo Concluído!" (a caller that runs several models says it
    // once, itself).
    bool avisaConclusao = true;

    // The files the last office run made, in order.
    QStringList documentosGerados() const { return documentos_; }

    void btnDocumentoClick(TObject* Sender);
    void edtDocumentoExit(TObject* Sender);
    void B_VisualizaClick(TObject* Sender) override;
    void B_ImprimeClick(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action);

    void MontaParametros(int modelo);
    void LimpaParametros();
    QString ComandoConsultaParametro(const QString& nome);
    void CriaConsultas(const QString& tipo, int modelo);
    void PreencheParametros(const QString& tipo, int modelo);
    void LiberaConsultas();

private:
    void executa(bool imprimir, TObject* Sender);
    void semTela(double ID, const TParams& Params, bool imprimir, TObject* Sender);
    void relatorio(bool imprimir);
    void documentosOffice(bool imprimir);
    QString arquivoDocumento(int numero, int total, const QString& extensao) const;
    void pesquisaParametro(const QString& nome);
    void descricaoParametro(const QString& nome);
    void pesquisaLista(const QString& nome);
    void gravaListas();
    void restauraListas();
    QWidget* controle(const QString& nome) const;
    QVariant valorControle(QWidget* w) const;
    void setaControle(QWidget* w, const QVariant& valor);
    int modeloAtual() const;

    struct Consulta {
        QString nome;
        QString master;
        bool topo = false;
    };
    QList<Consulta> consultas_;
    QList<TComponent*> dinamicos_;
    // The hand-over rows of list keys this run replaced, put back when it ends.
    QList<QPair<int, QList<QVariantList>>> listasGuardadas_;
    QStringList documentos_;
};

extern TF_ImprimeDocumento* F_ImprimeDocumento;

// The commitment term of the loads of the notes in hand-over key 1, printed with the
// company's model (KEVRA_VEN.PARAMETROS.ID_DOCUMENTO_TERMO_COMPROMISSO).
void ImprimeTermoCompromisso(double codigoEmpresa);
