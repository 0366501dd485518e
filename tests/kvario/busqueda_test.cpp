// Lookups that start from the entry after the one found last: whatever
// changed the list since, every lookup gives what a plain model of the
// entries gives, in file order, backwards and shuffled.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../support/temp_folder.hpp"
#include "components/component.hpp"
#include "con_kvario.hpp"
#include "kvario/kvario.hpp"
#include "scripted_port.hpp"

namespace comp = components;
namespace fs = std::filesystem;
using kvario::Kvario;

namespace {

std::string plegar(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One object's entries as a model: the keys in list order, the values by key
// (keys compared without regard to letter case).
struct Modelo {
    std::vector<std::string> orden;
    std::map<std::string, std::string> valores;  // by folded key

    void quitar(const std::string& k) {
        std::erase_if(orden, [&](const std::string& o) { return plegar(o) == plegar(k); });
        valores.erase(plegar(k));
    }
    void agregar(const std::string& k, const std::string& v) {
        quitar(k);
        orden.push_back(k);
        valores[plegar(k)] = v;
    }
    void al_frente(const std::string& k, const std::string& v) {
        quitar(k);
        orden.insert(orden.begin(), k);
        valores[plegar(k)] = v;
    }
    std::string valor(const std::string& k) const {
        auto it = valores.find(plegar(k));
        return it == valores.end() ? std::string() : it->second;
    }
};

// A step of a change sequence. '+' ADD_Valor, '^' ADD_Valor_Header, '-'
// DEL_Valor, '?' a lookup checked at once (it leaves the remembered entry
// there), 'G' adds 400 large entries "G0".."G399" and 'g' removes them (the
// list then rebuilds its storage), 'S' swaps the lists of the two objects
// through colDatosURL, 'X' removes the collection's first entry through
// colDatosURL, 'C' Cerrar.
struct Paso {
    Paso(char o, std::string c = {}, std::string v = {})
        : op(o), clave(std::move(c)), valor(std::move(v)) {}
    char op;
    std::string clave, valor;
};

struct Caso {
    const char* nombre;
    std::vector<Paso> pasos;
};

class BusquedaTest : public ConKvario {
  protected:
    // Every key of the model, and every key ever used, looked up in list
    // order (in lower case), backwards and shuffled.
    static void comprobar(Kvario& k, const Modelo& m, const std::vector<std::string>& usadas,
                          const char* nombre) {
        ASSERT_EQ(k.Cantidad_de_Elementos(), int(m.orden.size())) << nombre;
        for (const std::string& c : m.orden) {
            std::string minusculas = c;
            for (char& ch : minusculas) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            ASSERT_EQ(k.Get_Valor(minusculas), m.valor(c)) << nombre << " in order: " << c;
        }
        for (auto it = m.orden.rbegin(); it != m.orden.rend(); ++it)
            ASSERT_EQ(k.Get_Valor(*it), m.valor(*it)) << nombre << " backwards: " << *it;
        std::vector<std::string> todas = usadas;
        std::shuffle(todas.begin(), todas.end(), std::mt19937(3));
        for (const std::string& c : todas)
            ASSERT_EQ(k.Get_Valor(c), m.valor(c)) << nombre << " shuffled: " << c;
        // In order again, each lookup after a key that is not there.
        for (const std::string& c : m.orden) {
            ASSERT_EQ(k.Get_Valor("NADA"), "") << nombre;
            ASSERT_EQ(k.Get_Valor(c), m.valor(c)) << nombre << " after a miss: " << c;
        }
    }
};

}  // namespace

TEST_F(BusquedaTest, LookupsAfterChangesMatchAPlainModel) {
    const std::string grande(4000, 'x');
    const std::vector<Caso> casos = {
        {"the remembered entry removed, its successor replaced",
         {{'+', "A", "1"},
          {'+', "B", "2"},
          {'+', "C", "3"},
          {'?', "A"},
          {'-', "A"},
          {'+', "B", "nuevo"},
          {'?', "B"},
          {'?', "C"}}},
        {"the remembered entry replaced",
         {{'+', "A", "1"},
          {'+', "B", "2"},
          {'?', "A"},
          {'+', "a", "otro"},
          {'?', "B"},
          {'?', "A"}}},
        {"the successor removed",
         {{'+', "A", "1"},
          {'+', "B", "2"},
          {'+', "C", "3"},
          {'?', "A"},
          {'-', "B"},
          {'?', "B"},
          {'?', "A"},
          {'?', "C"},
          {'+', "B", "4"},
          {'?', "C"},
          {'?', "B"}}},
        {"inserts at the front",
         {{'+', "A", "1"},
          {'+', "B", "2"},
          {'+', "C", "3"},
          {'?', "C"},
          {'^', "Z", "0"},
          {'?', "A"},
          {'^', "B", "nuevo"},
          {'?', "B"},
          {'?', "A"},
          {'?', "Z"}}},
        {"the last entry remembered, then more added",
         {{'+', "A", "1"}, {'?', "A"}, {'+', "B", "2"}, {'?', "B"}, {'+', "C", "3"}, {'?', "C"}}},
        {"storage rebuilt after many removals",
         {{'G'},
          {'+', "A", "1"},
          {'+', "B", "2"},
          {'+', "C", "3"},
          {'?', "A"},
          {'g'},
          {'?', "B"},
          {'?', "C"},
          {'G'},
          {'?', "G0"},
          {'g'},
          {'?', "G1"},
          {'?', "A"}}},
        {"lists swapped through colDatosURL",
         {{'+', "A", "1"},
          {'+', "B", "2"},
          {'+', "C", "3"},
          {'?', "A"},
          {'S'},
          {'?', "B"},
          {'?', "C"},
          {'S'},
          {'?', "B"},
          {'?', "C"}}},
        {"the first entry removed through the collection, and Cerrar",
         {{'+', "A", "1"},
          {'+', "B", "2"},
          {'?', "A"},
          {'X'},
          {'?', "B"},
          {'?', "A"},
          {'C'},
          {'+', "B", "3"},
          {'?', "B"},
          {'+', "A", "4"},
          {'?', "A"}}},
    };
    for (const Caso& caso : casos) {
        Kvario k, otro;
        Modelo m, mo;
        // The other object's list: keys both share, with other values.
        for (const char* c : {"A", "B", "C", "D"}) {
            otro.ADD_Valor(c, std::string("otro ") + c);
            mo.agregar(c, std::string("otro ") + c);
        }
        std::vector<std::string> usadas = {"A", "B", "C", "D", "Z", "G0", "G1"};
        for (const Paso& p : caso.pasos) {
            switch (p.op) {
                case '+':
                    k.ADD_Valor(p.clave, p.valor);
                    m.agregar(p.clave, p.valor);
                    break;
                case '^':
                    k.ADD_Valor_Header(p.clave, p.valor);
                    m.al_frente(p.clave, p.valor);
                    break;
                case '-':
                    k.DEL_Valor(p.clave);
                    m.quitar(p.clave);
                    break;
                case '?':
                    ASSERT_EQ(k.Get_Valor(p.clave), m.valor(p.clave))
                        << caso.nombre << ": " << p.clave;
                    break;
                case 'G':
                    for (int i = 0; i < 400; ++i) {
                        const std::string c = "G" + std::to_string(i);
                        k.ADD_Valor(c, c + grande);
                        m.agregar(c, c + grande);
                    }
                    break;
                case 'g':
                    for (int i = 0; i < 400; ++i) {
                        const std::string c = "G" + std::to_string(i);
                        k.DEL_Valor(c);
                        m.quitar(c);
                        // Lookups between the removals, so that an entry
                        // that stays is remembered when the storage is
                        // rebuilt, and its successor looked up after.
                        if (i % 50 == 0 || i % 50 == 1) {
                            const std::string s = i % 2 ? "B" : "A";
                            ASSERT_EQ(k.Get_Valor(s), m.valor(s)) << caso.nombre << " " << i;
                        }
                    }
                    break;
                case 'S': {
                    comp::Dispatch mia = k.colDatosURL(), suya = otro.colDatosURL();
                    k.colDatosURL(suya);
                    otro.colDatosURL(mia);
                    std::swap(m, mo);
                    break;
                }
                case 'X':
                    k.colDatosURL().call("Remove", {1});
                    m.quitar(std::string(m.orden.front()));
                    break;
                case 'C':
                    k.Cerrar();
                    m = Modelo();
                    break;
            }
        }
        comprobar(k, m, usadas, caso.nombre);
        comprobar(otro, mo, usadas, caso.nombre);
    }
    EXPECT_TRUE(port_.calls.empty());
}

// A large file read back in the order it was written, with keys missing
// here and there (as empty values are never saved) and given in another
// letter case.
TEST_F(BusquedaTest, AFileReadBackInItsOwnOrderWithGaps) {
    std::string bytes;
    Modelo m;
    for (int i = 1; i <= 5000; ++i) {
        if (i % 7 == 3) continue;
        const std::string c = "ITEM" + std::to_string(i), v = "v" + std::to_string(i * 31);
        bytes += c + "=" + v + "&";
        m.orden.push_back(c);  // every key new
        m.valores[plegar(c)] = v;
    }
    Kvario k;
    k.UbicacionArchivo2(t_.write("datos.txt", bytes));
    ASSERT_TRUE(k.LeerDatos());
    for (int i = 1; i <= 5000; ++i) {
        const std::string c = "item" + std::to_string(i);
        ASSERT_EQ(k.Get_Valor(c), m.valor(c)) << c;
    }
    comprobar(k, m, m.orden, "file");
}
