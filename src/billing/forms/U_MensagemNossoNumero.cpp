/*
 * Warns the user in a modal window when the numbering range of a bank account is finished or close
 * to its end. CheckNossoNumeroRange reads the counter and the range end through consultaFaixa,
 * decides which text applies and hands it to ShowNossoNumeroMessage, which creates the form, shows
 * it and frees it. The form pointer is a global set by the constructor and cleared by the
 * destructor. Errors end inside CheckNossoNumeroRange, so its caller gets only a bool.
 */
#include "billing/forms/U_MensagemNossoNumero.h"

#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

TF_MensagemNossoNumero* F_MensagemNossoNumero = nullptr;

TF_MensagemNossoNumero::TF_MensagemNossoNumero(TComponent* owner) : TF_Single_Form5(owner) {
    Name = QStringLiteral("F_MensagemNossoNumero");
    F_MensagemNossoNumero = this;
    setCaption(QStringLiteral("Limite da Faixa de Nosso Número atingido ..."));
    setClientSize(469, 225);
    B_Sair->setCaption(QStringLiteral("&Ok"));

    lblMensagem = new TLabel(this, this);
    lblMensagem->Name = QStringLiteral("lblMensagem");
    lblMensagem->AutoSize = false;
    lblMensagem->setBounds(7, 48, 455, 123);
    lblMensagem->setAlignment(taCenter);
    lblMensagem->setWordWrap(true);
    lblMensagem->setFontColor(clRed);
    lblMensagem->setFontBold(true);

    Label1 = new TLabel(this, this);
    Label1->Name = QStringLiteral("Label1");
    Label1->AutoSize = false;
    Label1->setBounds(7, 174, 455, 48);
    Label1->setAlignment(taCenter);
    Label1->setWordWrap(true);
    Label1->setCaption(QStringLiteral("Observação: Caso não deseje visualizar esta mensagem até que se atualize ") +
                       QStringLiteral("a Faixa de números válidos, acesse o cadastro de Contas Correntes ") +
                       QStringLiteral("e desmarque a opção de \"Exibir aviso de término da faixa\"."));
}

TF_MensagemNossoNumero::~TF_MensagemNossoNumero() {
    // The global is cleared only if it still points at this window, so destroying an older
    // instance does not lose the pointer to a newer one.
    if (F_MensagemNossoNumero == this)
        F_MensagemNossoNumero = nullptr;
}

// An ordinary function, so C and D are both evaluated before the comparison, unlike with the ?:
// operator; do not pass an expression that is valid only when its side is chosen.
QVariant VariantIif(const QVariant& A, const QVariant& B, const QVariant& C, const QVariant& D) {
    return A == B ? C : D;
}

void ShowNossoNumeroMessage(const QString& Mensagem, const QVariant& Conta) {
    Application->CreateForm(F_MensagemNossoNumero);
    // A local copy of the pointer, because the destructor resets the global; both the normal and
    // the failing path free the window through this copy.
    TF_MensagemNossoNumero* janela = F_MensagemNossoNumero;
    try {
        janela->lblMensagem->setCaption(Mensagem);
        janela->SeqNumeroConta = Conta;
        janela->ShowModal();
    } catch (...) {
        janela->Free();
        throw;
    }
    janela->Free();
}

namespace {

// The joins require the account to belong to an agency of the given bank; otherwise the result is
// empty. Type 'B', also the default for null, takes the counter from the bank row, and 'C' takes
// it from the account row, with a null counter read as 0.
std::unique_ptr<TQuery> consultaFaixa(const QVariant& Banco, const QVariant& Conta) {
    auto q = NovaConsulta(
        {QStringLiteral("/* PRG# 4405 */"),
         QStringLiteral("SELECT NVL(B.TIPO_NUMERACAO_BOLETO, 'B') TIPO_NUMERACAO_BOLETO,"),
         QStringLiteral("       CASE NVL(B.TIPO_NUMERACAO_BOLETO, 'B') WHEN 'B' THEN NVL(B.NUMERO_BOLETO, 0)"
                        " WHEN 'C' THEN NVL(C.NUMERO_BOLETO, 0) END NUMERO_BOLETO,"),
         QStringLiteral(
             "       B.NOME NOME_BANCO, C.CONTA_CORRENTE || '-' || C.DIGITO_CONTA_CORRENTE || '(' || C.NOME || ')'"
             " NOME_CONTA,"),
         QStringLiteral("       C.NOSSO_NUMERO_INI, C.NOSSO_NUMERO_FIM, C.FLAG_MENSAGEM, C.QUANTIDADE_RESTA_MSG"),
         QStringLiteral("  FROM KEVRA_FIN.BANCO B"),
         QStringLiteral("  JOIN KEVRA_FIN.AGENCIA A ON A.CODIGO_BANCO = B.CODIGO_BANCO"),
         QStringLiteral("  JOIN KEVRA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA"),
         QStringLiteral(" WHERE B.CODIGO_BANCO = :CODIGO_BANCO AND C.SEQUENCIAL_CONTA_CORRENTE = :SEQ_NUMERO_CONTA")});
    q->ParamByName(QStringLiteral("CODIGO_BANCO"))->SetValue(Banco);
    q->ParamByName(QStringLiteral("SEQ_NUMERO_CONTA"))->SetValue(Conta);
    q->Open();
    return q;
}

}  // namespace

bool CheckNossoNumeroRange(const QVariant& Banco, const QVariant& Conta) {
    bool resultado = false;
    try {
        auto q = consultaFaixa(Banco, Conta);
        // Without a row or without a range end there is no limit to check, so nothing is shown and
        // the answer is false.
        if (q->IsEmpty() || q->FieldByName(QStringLiteral("NOSSO_NUMERO_FIM"))->IsNull())
            return false;
        const double n = q->FieldByName(QStringLiteral("NUMERO_BOLETO"))->AsFloat();
        const double fim = q->FieldByName(QStringLiteral("NOSSO_NUMERO_FIM"))->AsFloat();
        const QString conta = q->FieldByName(QStringLiteral("NOME_CONTA"))->AsString();
        const QVariant tipo = q->FieldByName(QStringLiteral("TIPO_NUMERACAO_BOLETO"))->Value();
        // Builds the text for both warnings. With type 'B' the account is left out, since the
        // counter belongs to the bank; otherwise its name goes between the heading and the ending.
        // "Atual" shows n + 1, the next number, not the stored counter.
        const auto mensagem = [&](const QString& cabeca, const QString& fimTexto) {
            const QString r = QChar(13);
            return cabeca +
                   VariantIif(tipo, QStringLiteral("B"), fimTexto,
                              QStringLiteral("da conta corrente ") + conta + QLatin1Char(' ') + fimTexto)
                       .toString() +
                   r + QStringLiteral("Nosso-Número: ") + r + QStringLiteral(" Atual  -> ") + FloatToStr(n + 1) + r +
                   QStringLiteral(" Limite -> ") + q->FieldByName(QStringLiteral("NOSSO_NUMERO_FIM"))->AsString() + r +
                   r + QStringLiteral("Entre em contato com o Banco ") +
                   q->FieldByName(QStringLiteral("NOME_BANCO"))->AsString() +
                   QStringLiteral(", para obter uma nova faixa.");
        };
        // With an end of 1000, a counter of 999 shows the "acabou" text but returns false, because
        // number 1000 still fits; a counter of 1000 shows it and returns true.
        if (fim <= n + 1) {
            // Set before the window opens, so an exception while showing it is swallowed below and
            // the caller still gets the right answer.
            resultado = n + 1 > fim;
            ShowNossoNumeroMessage(mensagem(QStringLiteral("A faixa de nosso-número "), QStringLiteral("acabou!")),
                                   Conta);
        } else if (fim <= n + q->FieldByName(QStringLiteral("QUANTIDADE_RESTA_MSG"))->AsFloat() &&
                   q->FieldByName(QStringLiteral("FLAG_MENSAGEM"))->AsInteger() == 1) {
            // The early warning needs the account's flag to be 1; the finished warning above
            // ignores that flag. With an end of 1000 and a remaining quantity of 50, it starts at
            // counter 950 and is not shown at 949.
            ShowNossoNumeroMessage(
                mensagem(QStringLiteral("A faixa de nosso-número atual "), QStringLiteral("está acabando!!")), Conta);
        }
    } catch (...) {
        // The warning never stops the slip.
    }
    return resultado;
}
