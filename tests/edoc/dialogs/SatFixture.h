#pragma once

// The demo's point of sale with a SAT (company 1, PDV 8450, coupons 8450 to 8452) on a fresh
// host database, the host's point-of-sale connection registered as "DBXConnection", and the
// SAT's local service on loopback with the company's login. Shell prints are only recorded.

#include <gtest/gtest.h>

#include <memory>

#include "HostDb.h"
#include "PdvLocalServiceSimulator.h"
#include "platform/db/TDatabase.h"
#include "platform/os/Shell.h"

namespace sat_teste {

inline const QString kSenhaSat = QStringLiteral("sat-8450");

class PontoVendaSat : public ::testing::Test {
protected:
    void SetUp() override {
        hostsim::PdvLocalServiceSimulator::Options o;
        o.cnpj = QStringLiteral("11222333000181");
        o.senha = kSenhaSat;
        servico = std::make_unique<hostsim::PdvLocalServiceSimulator>(o);
        db.exec(QStringLiteral("UPDATE KEVRA_PDV.PDV SET SAT_PORTA = '%1' WHERE SEQUENCIAL_PDV = 8450")
                    .arg(servico->start()));
        db.exec(QStringLiteral("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_SENHA = '%1' WHERE CODIGO_EMPRESA = 1")
                    .arg(kSenhaSat));
        conexao = std::make_unique<TDatabase>();
        conexao->DatabaseName = QStringLiteral("DBXConnection");
        conexao->SetHandle(db.handle());
    }
    void TearDown() override {
        conexao.reset();
        servico->stop();
    }
    QString situacao(int cupom) { return coluna(cupom, "SITUACAO").toString(); }

    QVariant coluna(int cupom, const char* nome) {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = %2").arg(QLatin1String(nome)).arg(cupom));
    }

    hostsim::HostDb db;
    std::unique_ptr<hostsim::PdvLocalServiceSimulator> servico;
    std::unique_ptr<TDatabase> conexao;
    os::RecordingShell shell;
    os::ShellGuard guarda{&shell};
};

}  // namespace sat_teste
