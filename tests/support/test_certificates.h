// Certificates for the TLS tests, made with openssl in a folder of their own:
// a CA with a server certificate for this machine's loopback names, an
// unrelated second CA, and a certificate of the first CA for another name.
// EC keys and a validity of two days keep making them fast.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "child_program.h"
#include "temporary_folder.h"

struct TestCertificates {
    TestCertificates() : folder("test-certificates") {
        if (folder.path().empty()) return;
        const std::string loopbackNames = file("loopback.ext");
        const std::string otherName = file("other-name.ext");
        made = writeText(loopbackNames, "subjectAltName=DNS:localhost,IP:127.0.0.1\n" + SERVER_EXTENSIONS) &&
               writeText(otherName, "subjectAltName=DNS:wrong.example\n" + SERVER_EXTENSIONS) &&
               makeCa(caKey, caCert, "Pegelblick Test CA") && makeCa(otherCaKey, otherCaCert, "Unrelated Test CA") &&
               makeServer(serverKey, serverCert, "localhost", loopbackNames, 1) &&
               makeServer(wrongNameKey, wrongNameCert, "wrong.example", otherName, 2);
    }

    TemporaryFolder folder;
    // False when openssl failed; problems says how.
    bool made = false;
    std::string problems;

    std::string caKey = file("ca.key"), caCert = file("ca.crt");
    // Signed by the CA, for DNS:localhost and IP:127.0.0.1.
    std::string serverKey = file("server.key"), serverCert = file("server.crt");
    // A CA that signed none of these.
    std::string otherCaKey = file("other-ca.key"), otherCaCert = file("other-ca.crt");
    // Signed by the CA, for DNS:wrong.example only.
    std::string wrongNameKey = file("wrong-name.key"), wrongNameCert = file("wrong-name.crt");

private:
    inline static const std::string SERVER_EXTENSIONS = "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    inline static const std::vector<std::string> NEW_EC_KEY = {"-newkey", "ec", "-pkeyopt",
                                                               "ec_paramgen_curve:prime256v1", "-nodes"};

    std::string file(const std::string& name) const { return folder.path() + "/" + name; }

    bool makeCa(const std::string& key, const std::string& cert, const std::string& name) {
        std::vector<std::string> command = {"openssl", "req", "-x509"};
        command.insert(command.end(), NEW_EC_KEY.begin(), NEW_EC_KEY.end());
        command.insert(command.end(),
                       {"-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=" + name, "-addext",
                        "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        return run(command);
    }

    bool makeServer(const std::string& key, const std::string& cert, const std::string& name,
                    const std::string& extensions, int serial) {
        const std::string request = cert + ".csr";
        std::vector<std::string> command = {"openssl", "req", "-new"};
        command.insert(command.end(), NEW_EC_KEY.begin(), NEW_EC_KEY.end());
        command.insert(command.end(), {"-keyout", key, "-out", request, "-subj", "/CN=" + name});
        return run(command) &&
               run({"openssl", "x509", "-req", "-in", request, "-CA", caCert, "-CAkey", caKey, "-set_serial",
                    std::to_string(serial), "-days", "2", "-extfile", extensions, "-out", cert});
    }

    bool run(const std::vector<std::string>& command) {
        ChildProgram tool(ChildLaunch{command, {}, 0, {}});
        if (tool.waitWithin(std::chrono::seconds(20)) == 0) return true;
        problems += command[0] + " " + command[1] + " failed: " + tool.errors() + "\n";
        return false;
    }

    static bool writeText(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::trunc);
        out << text;
        out.close();
        return !out.fail();
    }
};
