#pragma once

// The demo's stand-ins for the host's route-planning screen on the Ravex account (company 3):
// the vehicle update and the route cancellation the trip-monitoring screen offers it.

// Sends the planned route's vehicle (4) again as an update; a vehicle whose owner Ravex does
// not know yet goes through the vehicle upload first.
void abrirRavexAlteraVeiculo();
// Cancels one route at the route planner: the route of the latest load imported from it, or the
// one the user names.
void abrirRavexCancelaRotas();
