// The pair list: entry texts ("key=value") filed under their keys, in
// insertion order. Keys are compared without regard to letter case
// (Windows-1252 letters, accented ones included). Lookup, append, insert at the
// front and removal by key take constant time whatever the size.
//
// Layout, chosen so that a million entries cost few allocations and few cache
// misses:
// - every entry is one record in an arena of large blocks: the links of the
//   list order, the lengths, then the bytes. An entry whose text begins with
//   its key and "=" (every entry the readers and ADD_Valor make) stores only
//   the text; otherwise the key is stored before it;
// - the key index is an open-addressing table with linear probing, at most
//   half full: a byte of each key's hash per slot in one array (small enough
//   to stay in the cache), the record reference in another, so a lookup reads
//   the bytes, then one reference and one record. Removal leaves a tombstone;
//   the table is rebuilt from the records when tombstones pile up.
// Removed entries leave their records behind; once that garbage outweighs the
// live records, the arena is rebuilt in list order.
// Programs mostly look keys up in the order they were filed, so a lookup first
// tries the entry after the one found last: the next record in the arena,
// without a hash or a probe of the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kvario {

// An entry as the list holds it; the views are valid until the next change.
struct Entrada {
    std::string_view clave;  // the key the text is filed under, as first added
    std::string_view texto;  // the entry text
};

class ListaPares {
  public:
    class const_iterator;

    ListaPares();
    ~ListaPares();
    ListaPares(const ListaPares&) = delete;
    ListaPares& operator=(const ListaPares&) = delete;

    // Adds at the end (or at the front); false, with nothing changed, when
    // the key is already present.
    bool agregar(std::string_view clave, std::string_view texto);
    bool insertar_al_frente(std::string_view clave, std::string_view texto);
    // Adds entries at the end in order, skipping those whose key is present
    // (the first of a key stays). Faster than one by one for many entries.
    // `sin_separadores`: the caller knows that no key holds "=" and no text
    // "&", CR, LF or NUL (as the reader's entries), so they are not looked at.
    void agregar_varias(std::span<const Entrada> entradas, bool sin_separadores = false);
    // The same, given each key's hash (`hash_de_clave`, worked out
    // beforehand, perhaps on another thread).
    void agregar_varias(std::span<const Entrada> entradas, const std::uint64_t* hashes,
                        bool sin_separadores);
    // The hash a key is filed under.
    static std::uint64_t hash_de_clave(std::string_view clave);
    // Makes room for this many entries in all, and about this many more
    // bytes of texts.
    void reservar(std::size_t entradas, std::size_t bytes = 0);
    // Removes the entry of a key; false when there is none.
    bool quitar(std::string_view clave);
    void quitar_primero();

    // The entry of a key; false when there is none. Fastest when the key is
    // that of the entry after the one found last.
    bool buscar(std::string_view clave, Entrada& e) const;
    // The entry at a 1-based position (walks the list); false outside 1..size.
    bool en_posicion(std::size_t posicion, Entrada& e) const;

    // Whether an entry added since the list was made has a key with "=" or a
    // text with "&", CR, LF or NUL, bytes a data file cannot hold. Stays set
    // when that entry is removed: false means every entry is plain.
    bool con_separadores() const { return con_separadores_; }

    std::size_t size() const { return cuenta_; }
    bool empty() const { return cuenta_ == 0; }
    const_iterator begin() const;
    const_iterator end() const;

  private:
    struct Registro {               // followed by its bytes
        std::uint32_t ant, sig;     // list order; kNinguno at the ends
        std::uint32_t largo_clave;  // high bit: the key is stored before the text
        std::uint32_t largo_texto;
    };
    class Bloque;  // a zero-filled block of memory

  public:
    // A record reference: the block number, then the record's offset in the
    // block in units of 8 bytes.
    static constexpr unsigned kBitsDesplazamiento = 19;

  private:
    static constexpr std::uint32_t kNinguno = 0xFFFFFFFFu;
    static constexpr std::uint32_t kClaveAparte = 0x80000000u;

    static std::uint64_t hash_de(std::string_view clave);
    static bool iguales(std::string_view a, std::string_view b);
    static Entrada entrada_de(const Registro& r);
    static std::size_t bytes_de(const Registro& r);
    Registro& registro(std::uint32_t ref) const;
    std::uint8_t* marcas() const;
    std::uint32_t* refs() const;
    // The slot holding the key; kNingunaCasilla when there is none, with
    // `libre` set to the slot where it would go.
    std::size_t casilla_de(std::string_view clave, std::uint64_t h, std::size_t* libre) const;
    bool insertar(bool al_frente, std::string_view clave, std::string_view texto, std::uint64_t h,
                  bool sin_separadores = false);
    void quitar_casilla(std::size_t c);
    void rehacer_indice(std::size_t casillas);
    std::uint32_t nuevo_registro(std::size_t bytes);        // room in the arena
    std::uint32_t registro_en_bloque_nuevo(std::size_t n);  // n: the aligned size
    void compactar();

    std::uint32_t cabeza_ = kNinguno, cola_ = kNinguno;
    std::size_t cuenta_ = 0;
    // The record the last successful lookup found: always a live record, or
    // kNinguno (its removal and compaction forget it).
    mutable std::uint32_t ultimo_ = kNinguno;
    bool con_separadores_ = false;

    std::unique_ptr<Bloque> marcas_;  // per slot: 0 free, 1 tombstone, else 2 + 8 bits of the hash
    std::unique_ptr<Bloque> refs_;    // per slot: the record reference
    std::size_t casillas_ = 0;        // a power of two
    std::size_t lapidas_ = 0;

    std::vector<std::unique_ptr<Bloque>> arena_;
    std::vector<char*> bases_;         // the blocks' memory, for finding records
    std::size_t usado_ = 0;            // bytes used in the last block
    std::size_t libre_en_bloque_ = 0;  // records end at most here in the last block
    std::size_t proximo_bloque_ = 0;   // at least this size for the next block
    std::size_t bytes_vivos_ = 0, bytes_muertos_ = 0;

    friend class const_iterator;
};

class ListaPares::const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entrada;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Entrada;
    const_iterator() = default;
    Entrada operator*() const { return entrada_de(l_->registro(ref_)); }
    const_iterator& operator++() {
        ref_ = l_->registro(ref_).sig;
        return *this;
    }
    const_iterator operator++(int) {
        const_iterator t = *this;
        ++*this;
        return t;
    }
    bool operator==(const const_iterator& o) const { return ref_ == o.ref_; }

  private:
    friend class ListaPares;
    const_iterator(const ListaPares* l, std::uint32_t ref) : l_(l), ref_(ref) {}
    const ListaPares* l_ = nullptr;
    std::uint32_t ref_ = kNinguno;
};

inline Entrada ListaPares::entrada_de(const Registro& r) {
    const char* bytes = reinterpret_cast<const char*>(&r + 1);
    const std::uint32_t lc = r.largo_clave & ~kClaveAparte;
    if (r.largo_clave & kClaveAparte)
        return {std::string_view(bytes, lc), std::string_view(bytes + lc, r.largo_texto)};
    return {std::string_view(bytes, lc), std::string_view(bytes, r.largo_texto)};
}

inline ListaPares::Registro& ListaPares::registro(std::uint32_t ref) const {
    char* bloque = bases_[ref >> kBitsDesplazamiento];
    return *reinterpret_cast<Registro*>(bloque +
                                        std::size_t(ref & ((1u << kBitsDesplazamiento) - 1)) * 8);
}

inline ListaPares::const_iterator ListaPares::begin() const {
    return {this, cabeza_};
}
inline ListaPares::const_iterator ListaPares::end() const {
    return {this, kNinguno};
}

// The key of an entry text: the text before the first "="; "" when there is
// no "=" or it is the first character.
std::string_view Clave_de_Par(std::string_view texto);
// The value of an entry text: everything after the first "="; "" without one.
std::string_view Valor_de_Par(std::string_view texto);

// Adds the pairs of a group of data-file segments (see leer_segmentos): every
// segment with "=" is an entry filed under the text before it; a key already
// present keeps its first entry. With `solo_cabecera` the reading stops at the
// first item ("ITEM1"): false tells the reader to stop. `pares` is scratch space.
bool agregar_segmentos(ListaPares& lista, std::span<const std::string_view> segmentos, bool final,
                       bool solo_cabecera, std::vector<Entrada>& pares);
// The pairs of a group of segments as agregar_segmentos adds them (the
// whole file's: it does not stop at the header's end), with the hashes of
// their keys; it does not touch a list, so it may run on another thread.
// Added with `agregar_varias(pares, hashes.data(), true)`.
void preparar_segmentos(std::span<const std::string_view> segmentos, std::vector<Entrada>& pares,
                        std::vector<std::uint64_t>& hashes);

}  // namespace kvario
