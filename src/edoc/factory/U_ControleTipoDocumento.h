#pragma once

// The factory of the e-document centres: it reads the company's messenger and creates the
// native centre or the document-manager centre, so it sits above both centre libraries.

#include "edoc/common/EdocParametros.h"
#include "edoc/records/IImplementsEdoc.h"

// Creates the company's centre through the application object and returns its interface.
// sequencial_transportadora is the outside carrier that issues the CT-e and MDF-e, 0 when the
// company issues them itself. Failures (database, missing carrier settings) propagate; a form
// already created stays with the application object.
void CriarGerenciadorEdoc(int sequencial_transportadora, IImplementsEdoc*& centre, double codigo_empresa);
