#pragma once

// The demo's stand-in for a program that uses the SMP service's further operations (list, points,
// finalisation, load types, trip plan, pre-SMP, reprogramming): nothing in the module calls them.

// Asks for one of the nine operations, sends it for load 4040 of company 4 (its SMP, vehicle and
// delivery points) to the SMP service kevra-host runs, and shows the request as it went out and
// the service's answer.
void abrirOperacoesSmp();
