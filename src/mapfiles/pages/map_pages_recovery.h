#pragma once
// The rows of the recovery of the map-read page (request codes 240..249) and
// the upload page (page code 30, request codes 900..949).
namespace gasecu {
void RegistroRecuperoLeggoOwl();
void RegistroRecuperoUpLoad();
}
