/*
 * Supplies the grid tests with a small in-memory database and a way to observe errors.
 * Constructing Documents creates the tables, fills them and leaves an open query behind a data
 * source, ready to be given to a grid. ExceptionCatcher redirects the application's exception
 * handler into a list for as long as it lives.
 */
#pragma once

// The documents table that the data-aware control and grid tests show: five rows over two
// states, with a tick column (0/1), an active flag ("S"/"N"), amounts and dates.

#include <memory>

#include <QApplication>

#include "platform/rtl/Exception.h"
#include "MemoryDatabase.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TDataSource.h"
#include "platform/rtl/TDateTime.h"
#include "platform/db/TQuery.h"

namespace gridtest {

// Tests rely on these exact rows: SP has records 1, 3 and 5, RJ has 2 and 4, and the amounts add
// up to 1549.75. Changing a value changes expected texts in several tests.
struct Documents {
    // Declaration order matters: the source holds a raw pointer to the query, and being declared
    // last it is destroyed first, with the database going last.
    db::MemoryDatabase mem;
    std::unique_ptr<TQuery> q;
    std::unique_ptr<TDataSource> ds;

    Documents() {
        mem.exec("CREATE TABLE DOC (ID NUMBER(9) PRIMARY KEY, NOME VARCHAR2(40), UF CHAR(2), VALOR NUMBER(12,2),"
                 " EMISSAO DATE, SEL NUMBER(1), ATIVO CHAR(1));"
                 "CREATE TABLE ESTADO (UF CHAR(2), NOME VARCHAR2(30));"
                 "INSERT INTO ESTADO VALUES ('SP', 'São Paulo'); INSERT INTO ESTADO VALUES ('RJ', 'Rio de Janeiro');");
        const struct { int id; const char* nome; const char* uf; double valor; int day; int sel; const char* ativo; } rows[] = {
            {1, "Alfa", "SP", 1234.5, 10, 0, "S"},
            {2, "Beta", "RJ", 10, 11, 1, "N"},
            {3, "Gama", "SP", 0.25, 12, 0, "S"},
            {4, "Delta", "RJ", 300, 13, 0, "S"},
            {5, "Epsilon", "SP", 5, 14, 1, "N"},
        };
        TQuery ins;
        ins.DatabaseName = "Data_Base";
        ins.SQL << "INSERT INTO DOC VALUES (:ID, :NOME, :UF, :VALOR, :EMISSAO, :SEL, :ATIVO)";
        for (const auto& r : rows) {
            // One insert statement serves for all the rows, so a pass must set all seven
            // parameters or a value from the row before would remain.
            ins.ParamByName("ID")->SetAsInteger(r.id);
            ins.ParamByName("NOME")->SetAsString(r.nome);
            ins.ParamByName("UF")->SetAsString(r.uf);
            ins.ParamByName("VALOR")->SetAsFloat(r.valor);
            ins.ParamByName("EMISSAO")->SetAsDateTime(EncodeDate(2024, 3, r.day));
            ins.ParamByName("SEL")->SetAsInteger(r.sel);
            ins.ParamByName("ATIVO")->SetAsString(r.ativo);
            ins.ExecSQL();
        }
        q = std::make_unique<TQuery>();
        q->DatabaseName = "Data_Base";
        q->SQL << "SELECT ID, NOME, UF, VALOR, EMISSAO, SEL, ATIVO FROM DOC ORDER BY ID";
        ds = std::make_unique<TDataSource>();
        ds->SetDataSet(q.get());
        // Opened last, after the rows are in and the source is attached, so tests start on the
        // first record, Alfa.
        q->Open();
    }
};

// Collects what reaches the application's exception handler.
struct ExceptionCatcher {
    ExceptionCatcher() {
        // The handler keeps a pointer to this object, so the catcher must stay where it was built
        // while it is installed.
        Application->OnException = [this](TObject*, const Exception& e) { messages << e.Message; };
    }
    // Clears the handler instead of putting an earlier one back, so use one catcher at a time.
    ~ExceptionCatcher() { Application->OnException = nullptr; }
    QStringList messages;
};

} // namespace gridtest
