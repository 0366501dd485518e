// The notice of a newer set-up medium after a package upgrade.
#include "platform/opciones.hpp"

#include <gtest/gtest.h>

#include "../support/temp_folder.hpp"

TEST(VersionDelMedio, ANewerMediumIsToldOncePerVersion) {
    testsupport::TempFolder t;
    const auto instalacion = t / "Orvex18";
    // Not installed by Setup: nothing to tell.
    std::filesystem::create_directories(instalacion);
    EXPECT_EQ(platform::Version_Nueva_Del_Medio(instalacion, "1.6"), "");
    t.write("Orvex18/.orvex-version", "1.6\n" + (t / "medio").string() + "\n");
    t.write("medio/version", "1.6\n");
    EXPECT_EQ(platform::Version_Nueva_Del_Medio(instalacion, "1.6"), "");
    // The package was upgraded: told at the first start only.
    t.write("medio/version", "1.7\n");
    EXPECT_EQ(platform::Version_Nueva_Del_Medio(instalacion, "1.6"), "1.7");
    EXPECT_EQ(platform::Version_Nueva_Del_Medio(instalacion, "1.6"), "");
    // Upgraded again.
    t.write("medio/version", "1.8\n");
    EXPECT_EQ(platform::Version_Nueva_Del_Medio(instalacion, "1.6"), "1.8");
    // Once the user installed again, the versions agree.
    EXPECT_EQ(platform::Version_Nueva_Del_Medio(instalacion, "1.8"), "");
}
