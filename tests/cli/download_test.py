#!/usr/bin/env python3
# kalviren-cli download and history against a local HTTP server on 127.0.0.1 (nothing leaves the
# machine): a good page, a stalled answer (times out, the run goes on), a truncated answer, an error
# page; a line per page on stderr, the summary on stdout, exit 1 when a page failed; the history of
# the securities of a page; bad options and dates refused with one line.
import http.server
import os
import shutil
import sqlite3
import subprocess
import sys
import threading
import time

cli, work = sys.argv[1], sys.argv[2]
shutil.rmtree(work, ignore_errors=True)
home = os.path.join(work, "home")

PAGE = (b'"ENI.MI",10.5,"6/29/2007","17:35",+0.5,10.2,10.6,10.1,123400\r\n'
        b'"ISP.MI",4,"6/29/2007","17:35",-1,4.5,4.6,3.9,5000\r\n')
HISTORY = b"Date,Open,High,Low,Close,Volume,Adj Close\n28-Jun-07,10,10.1,9.9,10,100,10\n27-Jun-07,8,8,8,8,1,8\n"
stop_stalling = threading.Event()
seen_authorization = []


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/stall":
            stop_stalling.wait(30)
            return
        if path == "/trunc":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 100)
            self.wfile.flush()
            self.close_connection = True
            return
        if path == "/~wsapi/cligibwpsw.dll":
            seen_authorization.append(self.headers.get("Authorization", ""))
        body = {"/page": PAGE, "/short": b"Non disponibile",
                "/~wsapi/cligibwpsw.dll": b"ENI.MI,x,06/28/07,9,9.5,8.5,10,100\r\nENI.MI,x,06/29/07,10,12.5,10,12,200\r\n"}.get(path)
        if path == "/table.csv":
            body = HISTORY if "s=ENI.MI&a=5&b=26&c=2007&d=5&e=29&f=2007&g=d.csv" in self.path else b"Date,Open\n"
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
base = "http://127.0.0.1:%d" % server.server_address[1]


config = os.path.join(work, "config")
env = dict(os.environ, XDG_CONFIG_HOME=config)


def run(*args):
    return subprocess.run([cli, *args, "--home", home], capture_output=True, text=True, timeout=120, env=env)


def check(condition, what, result=None):
    if not condition:
        detail = "" if result is None else "\nrc=%d\nstdout:\n%s\nstderr:\n%s" % (result.returncode, result.stdout, result.stderr)
        sys.exit("FAILED: " + what + detail)


r = run("info")
check(r.returncode == 0, "info", r)
# The first nine records are the index pages; the test's pages follow.
lines = ["%d;Indice %d;B_I%d.TXT;%s/page" % (i, i, i, base) for i in range(1, 10)]
lines += ["10;Paniere Buono;B_GOOD.TXT;%s/page" % base, "11;Paniere Fermo;B_STALL.TXT;%s/stall" % base,
          "12;Paniere Tronco;B_TRUNC.TXT;%s/trunc" % base, "13;Paniere Corto;../B_SHORT.TXT;%s/short" % base]
with open(os.path.join(home, "DwnlpageT.cfg"), "w") as f:
    f.write("\r\n".join(lines) + "\r\n")

r = run("download", "--pagine", "10,11,12,13", "--attesa", "1")
check(r.returncode == 1, "download with failing pages exits 1", r)
for name in ["B_GOOD.TXT", "B_STALL.TXT", "B_TRUNC.TXT", "B_SHORT.TXT"]:
    check(name in r.stderr, "a progress line names " + name, r)
check("Pagine scaricate: 1\n" in r.stdout and "Pagine non scaricate: 3\n" in r.stdout, "summary counts", r)
check("Righe scritte: 2\n" in r.stdout and "Titoli creati: 2\n" in r.stdout, "summary of the import", r)
check("nessuna risposta" in r.stdout and "troncata" in r.stdout, "the causes", r)
check(r.stderr.strip().splitlines()[-1].startswith("kalviren-cli: scaricamento incompleto"), "last stderr line", r)
check(not os.path.exists(os.path.join(work, "B_SHORT.TXT")), "a page file never leaves Temp")
check(os.path.exists(os.path.join(home, "Temp", "Scaricamenti.log")), "the log file")

db = sqlite3.connect(os.path.join(home, "KalDatiV9.db"))
rows = db.execute("SELECT Ticker3, Nome, Paniere, Chiusura, round(Differenza, 4) FROM Valori JOIN Titoli "
                  "ON Titoli.RN = RNTitolo ORDER BY Ticker3").fetchall()
# The names come from the shipped ticker map.
check(rows == [("ENI.MI", "ENI", "Paniere Buono", 10.5, 5.0), ("ISP.MI", "INTESA SANPAOLO", "Paniere Buono", 4.0, -20.0)],
      "rows written: %r" % rows)
db.close()

r = run("download", "--pagine", "10")
check(r.returncode == 0 and "Pagine scaricate: 1\n" in r.stdout, "a clean run exits 0", r)

r = run("history", "Paniere Buono", "--dal", "26/06/2007", "--al", "29/06/2007", "--servizio", base + "/table.csv")
# ISP.MI's history holds a header only: a short answer, reported like any short page; the run goes on.
check(r.returncode == 1, "history with a short file exits 1", r)
check("Elaborazione Paniere:   Paniere Buono" in r.stderr, "history progress lines", r)
check("Storici importati: 1\n" in r.stdout and "Storico_ISP.MI.TXT !!!" in r.stdout, "history summary", r)
db = sqlite3.connect(os.path.join(home, "KalDatiV9.db"))
eni = db.execute("SELECT Chiusura, round(Differenza, 4) FROM Valori JOIN Titoli ON Titoli.RN = RNTitolo "
                 "WHERE Ticker3 = 'ENI.MI' ORDER BY Data").fetchall()
check(eni == [(8.0, 0.0), (10.0, 25.0), (10.5, 5.0)], "ENI history with recomputed changes: %r" % (eni,))
db.close()

# The real-time update: refused until "Attivazione TB" is 1; the account goes in the header only.
r = run("download", "--tempo-reale")
check(r.returncode == 1 and "Attivazione TB" in r.stderr, "real time refused while off", r)
ini = os.path.join(home, "Kalviren.ini")
with open(ini, encoding="utf-8", errors="surrogateescape") as f:
    text = f.read()
with open(ini, "w", encoding="utf-8", errors="surrogateescape") as f:
    f.write(text.replace("Attivazione TB=0", "Attivazione TB=1"))
os.makedirs(os.path.join(config, "Kalviren"), exist_ok=True)
with open(os.path.join(config, "Kalviren", "Kalviren  v9.conf"), "w") as f:
    f.write("[TempoReale]\nIndirizzo=%s\nUtente=utente123\nPassword=Segreto9\n" % base)
db = sqlite3.connect(os.path.join(home, "KalDatiV9.db"))
db.execute("UPDATE Titoli SET Ticker4 = 'ENI.MI' WHERE Ticker3 = 'ENI.MI'")
db.commit()
db.close()
r = run("download", "--tempo-reale")
check(r.returncode == 0 and "Righe scritte: 2\n" in r.stdout, "real time update", r)
check(seen_authorization == ["Basic dXRlbnRlMTIzOlNlZ3JldG85"], "authorization header %r" % seen_authorization)
log = open(os.path.join(home, "Temp", "Scaricamenti.log"), encoding="utf-8").read()
check("Segreto9" not in r.stdout + r.stderr + log and "utente123" not in r.stdout + r.stderr + log,
      "the credential never shown", r)

for bad, message in [
    (["download", "--pagine", "99"], "nessuna pagina con il numero 99"),
    (["download", "--pagine", "uno"], "numero di pagina non valido"),
    (["download", "--attesa", "0"], "--attesa vuole"),
    (["download", "--colori"], "opzione sconosciuta"),
    (["history", "10", "--dal", "31/02/2007", "--al", "29/06/2007"], "data non valida dopo --dal"),
    (["history", "10", "--dal", "ieri", "--al", "29/06/2007"], "data non valida dopo --dal"),
    (["history", "10", "--dal", "29/06/2007", "--al", "01/06/2007"], "segue quella"),
    (["history", "10", "--dal", "01/06/2007"], "mancano le date"),
    (["history", "--dal", "01/06/2007", "--al", "02/06/2007"], "manca almeno una pagina"),
    (["history", "Nessuno", "--dal", "01/06/2007", "--al", "02/06/2007"], "nessuna pagina \"Nessuno\""),
    (["history", "10", "--dal", "01/06/2007", "--al", "02/06/2007", "--servizio", "file:///etc/passwd"],
     "indirizzo del servizio non valido"),
]:
    r = run(*bad)
    check(r.returncode == 1 and message in r.stderr and len(r.stderr.strip().splitlines()) == 1, " ".join(bad), r)

stop_stalling.set()
server.shutdown()
print("ok")
