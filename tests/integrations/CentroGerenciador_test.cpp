/*
 * Checks where the progress lines of a sent trip appear. While the registered centre is visible
 * they go to its log and the screen's memoRetorno stays empty; once it is hidden they go to
 * memoRetorno, although the centre is still registered.
 */
#include "integrations/IProgressoCentroGerenciador.h"
#include "MonitoramentoFixture.h"

using namespace monitoramento;

namespace {

// Stands in for the document-manager centre: a shown form with a progress log.
class CentroDeTeste : public TForm, public IProgressoCentroGerenciador {
public:
    explicit CentroDeTeste(TComponent* owner) : TForm(owner) { log = new TRichEdit(this, this); }
    bool ProgressoVisivel() const override { return isVisible(); }
    void exibirLog(const QString& texto, TColor cor) override { log->AddLine(texto, cor); }
    TRichEdit* log = nullptr;
};

}  // namespace

TEST_F(Monitoramento, WhileTheManagerCentreIsShownItsLogGetsTheLines)
{
    auto* centro = TForm::Create<CentroDeTeste>(Application);
    integracoes::RegistrarCentroGerenciador(centro);
    centro->Show();
    auto* t = tela(1, 30);
    t->btn_EnviaClick(nullptr);
    EXPECT_TRUE(t->vViagemFaturada);
    EXPECT_EQ(t->memoRetorno->LineCount(), 0);
    EXPECT_TRUE(centro->log->Lines().contains(QStringLiteral("Viagem Efetivada com sucesso!")));

    centro->hide();
    auto* t2 = tela(1, 30);
    t2->btn_EnviaClick(nullptr);
    EXPECT_TRUE(t2->memoRetorno->Lines().contains(QStringLiteral("Atenção Viagem Enviada!")));
    // Registration was given a plain pointer, so it is cleared before Free; otherwise a later send
    // could reach a destroyed form.
    integracoes::RegistrarCentroGerenciador(nullptr);
    centro->Free();
}
