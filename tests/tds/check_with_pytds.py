#!/usr/bin/python3
"""Cross-checks the TDS fixture with a second, independent client (python-tds).

Usage: check_with_pytds.py PATH_TO_velkora-erp-fixture
Starts the fixture on free ports (plain, and with TLS), runs queries with and without
parameters, checks what it refuses the way SQL Server does, and always stops the fixtures.
Exits non-zero on any failure.
"""
import ctypes
import datetime
import os
import select
import signal
import subprocess
import sys
import tempfile

import pytds
import pytds.tls

USER, PASSWORD, DATABASE = "eta", "Gizli*123", "ETA_TEST"


def die_with_parent():
    # The fixture must not outlive this script, even if the script is killed.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start_fixture(exe, *options):
    proc = subprocess.Popen([exe, "--port", "0", *options], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, preexec_fn=die_with_parent)
    ready, _, _ = select.select([proc.stdout], [], [], 30)
    line = proc.stdout.readline().strip() if ready else ""
    prefix = "Listening on 127.0.0.1:"
    if not line.startswith(prefix):
        proc.kill()
        proc.wait()
        raise RuntimeError("fixture did not start: %r %s" % (line, proc.stderr.read()))
    return proc, int(line[len(prefix):])


def connect(port, **extra):
    return pytds.connect(server="127.0.0.1", port=port, database=DATABASE, user=USER, password=PASSWORD,
                         login_timeout=5, timeout=30, autocommit=True, **extra)


def stop_fixture(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return proc.returncode


def check(label, got, expected):
    if got != expected:
        raise AssertionError("%s: expected %r, got %r" % (label, expected, got))
    print("ok:", label)


def run_checks(port):
    with connect(port) as conn:
        cur = conn.cursor()

        cur.execute("SELECT STKKOD, STKCINSI FROM STKKART WHERE STKKOD = '1002'")
        check("plain select with Turkish text", cur.fetchall(), [("1002", "O'NEIL ÇİKOLATA 80 G")])

        cur.execute("SELECT STKCINSI FROM STKKART WHERE STKKOD = %s", ("1006",))
        check("string parameter", cur.fetchall(), [("İNCE BELLİ ÇAY BARDAĞI 6'LI",)])

        cur.execute("SELECT COUNT(*) FROM STKFIYAT WHERE STKFIYNO = %s AND STKFIYTUTAR > %s", (2, 100.5))
        check("int and float parameters", cur.fetchone()[0], 19)

        cur.execute("SELECT SIPFISEVRAKNO1 FROM websis_siparis WHERE KAYIT_TARIHI >= %s AND KAYIT_TARIHI < %s "
                    "ORDER BY KAYIT_TARIHI", (datetime.datetime(2025, 1, 1), datetime.datetime(2025, 2, 1)))
        check("datetime parameters", [r[0] for r in cur.fetchall()], ["SIP000005", "SIP000006"])

        cur.execute("SELECT STKKOD FROM STKKART WHERE STKCINSI LIKE %s ORDER BY STKKOD", ("%çikolata%",))
        check("Turkish case-insensitive LIKE", [r[0] for r in cur.fetchall()], ["1001", "1002"])

        cur.execute("SELECT TOP (1) KAYIT_TARIHI, GENEL_TOP, SIPARIS_DRM FROM websis_siparis ORDER BY KAYIT_TARIHI")
        check("datetime, float and int columns", cur.fetchone(),
              (datetime.datetime(2024, 11, 4, 9, 15), 1250.5, 0))

        cur.execute("SELECT STKBIRIM2, STKDISMENSEI FROM STKKART WHERE STKKOD = '1005'")
        check("NULLs", cur.fetchone(), (None, None))

        cur.execute("SELECT X.STKFIYTUTAR FROM (SELECT STKFIYTUTAR, ROW_NUMBER() OVER (ORDER BY STKFIYITEMNO) AS RN "
                    "FROM STKFIYAT WHERE STKFIYSTKKOD = %s AND STKFIYNO = 2) X WHERE X.RN = 2", ("1001",))
        check("ROW_NUMBER in a derived table", cur.fetchone()[0], 4.5)

        for sql, number, text in [("SELECT * FROM NOPE", 208, "Invalid object name 'NOPE'."),
                                  ("SELECT NOPE FROM STKKART", 207, "Invalid column name 'NOPE'."),
                                  ("SELEC 1", 102, "Incorrect syntax near 'SELEC'.")]:
            try:
                cur.execute(sql)
                raise AssertionError("no error for " + sql)
            except pytds.ProgrammingError as e:
                check("error %d" % number, (e.msg_no, e.text), (number, text))

        cur.execute("SELECT COUNT(*) FROM CARKART")
        check("connection usable after errors", cur.fetchone()[0], 10)

        # What SQL Server refuses and SQLite would not: number, severity, state and text.
        refused = [
            ("SELECT * FROM (SELECT 1 AS A)", (102, 15, 1, "Incorrect syntax near ')'.")),
            ("SELECT ROW_NUMBER() OVER (PARTITION BY STKBIRIM) AS RN FROM STKKART",
             (4112, 15, 1, "The function 'ROW_NUMBER' must have an OVER clause with ORDER BY.")),
            ("SELECT STKKOD FROM STKKART LIMIT 5", (102, 15, 1, "Incorrect syntax near 'LIMIT'.")),
            ("SELECT X.STKKOD FROM (SELECT STKKOD FROM STKKART ORDER BY STKKOD) X",
             (1033, 15, 1, "The ORDER BY clause is invalid in views, inline functions, derived tables, "
                           "subqueries, and common table expressions, unless TOP, OFFSET or FOR XML is also "
                           "specified.")),
            ("SELECT TOP (2.5) STKKOD FROM STKKART",
             (1060, 15, 1, "The number of rows provided for a TOP or FETCH clauses row count parameter must be "
                           "an integer.")),
            ("SELECT * FROM (SELECT COUNT(*) FROM STKKART) X",
             (8155, 16, 2, "No column name was specified for column 1 of 'X'.")),
            ("SELECT SIPFISEVRAKNO1 FROM websis_siparis WHERE SIPARIS_DRM = 'abc'",
             (245, 16, 1, "Conversion failed when converting the varchar value 'abc' to data type int.")),
            ("SELECT SIPFISEVRAKNO1 FROM websis_siparis WHERE SIPARIS_DRM IN (1, N'iki')",
             (245, 16, 1, "Conversion failed when converting the nvarchar value 'iki' to data type int.")),
        ]
        for sql, expected in refused:
            try:
                cur.execute(sql)
                cur.fetchall()  # conversion errors come after the column description, as the rows would
                raise AssertionError("no error for " + sql)
            except pytds.Error as e:
                check("error %d for %s" % (expected[0], sql), (e.msg_no, e.severity, e.state, e.text), expected)

        # A text parameter is NVARCHAR from pytds.
        try:
            cur.execute("SELECT CARKOD FROM websis_siparis WHERE SIPARIS_DRM IN (%s, %s)", (1, "A"))
            cur.fetchall()
            raise AssertionError("no error for a text parameter against an int column")
        except pytds.Error as e:
            check("error 245 for an NVARCHAR parameter", (e.msg_no, e.text),
                  (245, "Conversion failed when converting the nvarchar value 'A' to data type int."))

        cur.execute("SELECT RNO, STKFIYTUTAR FROM (SELECT ROW_NUMBER() OVER (ORDER BY STKFIYITEMNO) AS RNO, "
                    "STKFIYTUTAR FROM STKFIYAT WHERE STKFIYSTKKOD = '1001' AND STKFIYNO = 2) AS L WHERE RNO = 2")
        # Type codes of the columns: 127 bigint (INTN of 8 bytes), 62 float.
        check("ROW_NUMBER is bigint", [d[1] for d in cur.description], [127, 62])
        check("ROW_NUMBER value", cur.fetchall(), [(2, 4.5)])

        cur.execute("SELECT CARUNVAN FROM CARKART WHERE CARKOD IN ('C0001', 'C0003', 'C0009') ORDER BY CARKOD")
        check("VARCHAR column (type 167)", cur.description[0][1], 167)
        check("Turkish VARCHAR text", [r[0] for r in cur.fetchall()],
              ["ÖZTÜRK GIDA SAN. VE TİC. LTD. ŞTİ.", "ÇAĞLAYAN KIRTASİYE", "ıhlamur kafe"])
        cur.execute("SELECT COUNT(*) FROM STKKART WHERE STKCINSI LIKE %s", ("%ş%",))
        check("Turkish NVARCHAR parameter against VARCHAR data", cur.fetchone()[0], 10)

    # Small packets: the reply to a long query spans many of them.
    with connect(port, blocksize=512) as conn:
        cur = conn.cursor()
        long_text = "ğ" * 3000
        cur.execute("SELECT %s AS T", (long_text,))
        check("3000 characters through 512-byte packets", cur.fetchone()[0], long_text)

    try:
        pytds.connect(server="127.0.0.1", port=port, database=DATABASE, user=USER, password="wrong", login_timeout=5)
        raise AssertionError("login with a wrong password succeeded")
    except pytds.Error as e:
        check("wrong password", "Login failed for user 'eta'." in str(e), True)


def run_tls_checks(exe, workdir):
    if not pytds.tls.OPENSSL_AVAILABLE:
        print("note: pytds has no pyOpenSSL here; the TLS checks are skipped")
        return
    for mode, login_only in (("required", False), ("off", True)):
        cert = os.path.join(workdir, "cert-%s.pem" % mode)
        proc, port = start_fixture(exe, "--encryption", mode, "--certificate", cert)
        try:
            # pytds verifies the server against cafile: the handshake must present that certificate.
            with connect(port, cafile=cert, validate_host=False, enc_login_only=login_only) as conn:
                cur = conn.cursor()
                cur.execute("SELECT CARUNVAN FROM CARKART WHERE CARKOD = %s", ("C0005",))
                check("TLS (%s): query" % ("login only" if login_only else "whole session"), cur.fetchall(),
                      [("İSTANBUL ŞARKÜTERİ",)])
            if mode == "required":
                try:
                    connect(port)
                    raise AssertionError("a client without TLS logged in to a server that requires it")
                except pytds.Error as e:
                    check("TLS required: a client without it is refused", "encryption" in str(e), True)
        finally:
            code = stop_fixture(proc)
        if code != 0:
            raise AssertionError("fixture with --encryption %s exited with %d" % (mode, code))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    proc, port = start_fixture(sys.argv[1])
    try:
        run_checks(port)
    finally:
        code = stop_fixture(proc)
    if code != 0:
        print("fixture exited with", code)
        return 1
    with tempfile.TemporaryDirectory() as workdir:
        run_tls_checks(sys.argv[1], workdir)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as e:  # any failure is a test failure
        print("FAILED:", e)
        print("0 passed, 1 failed")
        sys.exit(1)
