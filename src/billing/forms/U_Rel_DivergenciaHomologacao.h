#pragma once

// The divergence report of the slip homologation: the changed settings of the latest check of
// an account and species, for one title, sorted by label, in the preview window.

#include "framework/C_Filter.h"

class TQuery;
class TDataSource;
class TppDBPipeline;
class TppReport;
namespace report {
class Label;
class Picture;
class Report;
}  // namespace report

class TF_Rel_DivergenciaHomologacao : public TFilter {
public:
    explicit TF_Rel_DivergenciaHomologacao(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Rel_DivergenciaHomologacao"); }

    TQuery* Q_DivergenciaHomologacaoBoleto = nullptr;
    TDataSource* DS_DivergenciaHomologacaoBoleto = nullptr;
    TppDBPipeline* ppDB_DivergenciaHomologacao = nullptr;
    TppReport* ppR_DivergenciaHomologacao = nullptr;
    report::Label* ppabl_USUARIO = nullptr;
    report::Label* ppLbl_TituRelatorio = nullptr;
    report::Picture* ppLogoEmpresa = nullptr;

    // The check whose rows are shown: its account, species and title.
    double SequencialContaCorrente = 0;
    double IdEspecieCobranca = 0;
    double SequencialTitulo = 0;

    void Pr_ImprimeDivergenciaHomologacao();
    void ppR_DivergenciaHomologacaoBeforePrint(report::Report* Sender);
    // Opens the report's query (the preview does it too).
    void AbrirDivergencias();
};

extern TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao;
