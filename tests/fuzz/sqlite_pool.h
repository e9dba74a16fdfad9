#pragma once
// SQLite's own allocations served from pools kept for the whole run. The
// system SQLite has no lookaside, so every statement it prepares makes dozens
// of small allocations; under the sanitizer each one goes through its
// quarantine and shadow poisoning, which cost a database target more than the
// database work. The program's own memory is checked as before: SQLite's
// blocks are never handed to it (Qt copies what a query returns).
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace gasecu::fuzz {

namespace pool_sqlite {

constexpr int Classi = 17;               // 16 bytes to 1 MB, doubling
constexpr std::size_t Testa = 8;         // the block's class and size, before it
constexpr std::uint32_t Grande = 0xFFFF; // a block above the largest class: the system's own
constexpr std::size_t Pezzo = 8u << 20;  // the pools grow by this much at a time

struct Stato {
    std::mutex m;
    void* liberi[Classi] = {};
    char* prossimo = nullptr;
    std::size_t restano = 0;
};
inline Stato& stato()
{
    static Stato s;
    return s;
}

inline int classeDi(std::size_t n)
{
    std::size_t c = 16;
    for (int i = 0; i < Classi; ++i, c <<= 1)
        if (n + Testa <= c)
            return i;
    return -1;
}
inline std::size_t misura(int classe) { return std::size_t(16) << classe; }

inline void* prendo(int n)
{
    if (n <= 0)
        return nullptr;
    const int k = classeDi(std::size_t(n));
    char* b = nullptr;
    if (k < 0) {
        b = static_cast<char*>(std::malloc(std::size_t(n) + Testa));
        if (!b)
            return nullptr;
        const std::uint32_t testa[2] = {Grande, std::uint32_t(n)};
        std::memcpy(b, testa, Testa);
        return b + Testa;
    }
    Stato& s = stato();
    std::lock_guard<std::mutex> l(s.m);
    if (s.liberi[k]) {
        b = static_cast<char*>(s.liberi[k]);
        std::memcpy(&s.liberi[k], b, sizeof(void*));
    } else {
        if (s.restano < misura(k)) {
            s.prossimo = static_cast<char*>(std::malloc(Pezzo));
            if (!s.prossimo)
                return nullptr;
            s.restano = Pezzo;
        }
        b = s.prossimo;
        s.prossimo += misura(k);
        s.restano -= misura(k);
    }
    const std::uint32_t testa[2] = {std::uint32_t(k), std::uint32_t(n)};
    std::memcpy(b, testa, Testa);
    return b + Testa;
}

inline std::uint32_t classeBlocco(void* p)
{
    std::uint32_t k;
    std::memcpy(&k, static_cast<char*>(p) - Testa, sizeof k);
    return k;
}

inline int capienza(void* p)
{
    const std::uint32_t k = classeBlocco(p);
    if (k == Grande) {
        std::uint32_t n;
        std::memcpy(&n, static_cast<char*>(p) - Testa + 4, sizeof n);
        return int(n);
    }
    return int(misura(int(k)) - Testa);
}

inline void lascio(void* p)
{
    if (!p)
        return;
    char* b = static_cast<char*>(p) - Testa;
    const std::uint32_t k = classeBlocco(p);
    if (k == Grande) {
        std::free(b);
        return;
    }
    Stato& s = stato();
    std::lock_guard<std::mutex> l(s.m);
    std::memcpy(b, &s.liberi[k], sizeof(void*));
    s.liberi[k] = b;
}

inline void* cambio(void* p, int n)
{
    if (!p)
        return prendo(n);
    if (n <= capienza(p) && classeBlocco(p) != Grande)
        return p;
    void* nuovo = prendo(n);
    if (!nuovo)
        return nullptr;
    std::memcpy(nuovo, p, std::size_t(std::min(n, capienza(p))));
    lascio(p);
    return nuovo;
}

inline int arrotondo(int n)
{
    const int k = classeDi(std::size_t(n));
    return k < 0 ? (n + 7) & ~7 : int(misura(k) - Testa);
}

inline int avvio(void*) { return SQLITE_OK; }
inline void fine(void*) {}

} // namespace pool_sqlite

// Before the first database opens; true when SQLite took the pools.
inline bool MemoriaSqliteInPool()
{
    static const sqlite3_mem_methods metodi = {pool_sqlite::prendo, pool_sqlite::lascio,   pool_sqlite::cambio,
                                               pool_sqlite::capienza, pool_sqlite::arrotondo, pool_sqlite::avvio,
                                               pool_sqlite::fine,     nullptr};
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &metodi) == SQLITE_OK;
}

} // namespace gasecu::fuzz
