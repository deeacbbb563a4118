# Sourced by the demo scripts: make_throwaway_ca DIR writes DIR/ca.pem (a CA valid for one
# day) and DIR/server.pem + DIR/server.key, a certificate for 127.0.0.1 and localhost signed
# by it. Nothing outside DIR is touched; the keys never leave it.
make_throwaway_ca() {
  local dir=$1
  cat > "$dir/ca.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = Quorvex demo throw-away CA
[v3_ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[v3_server]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,DNS:localhost
CNF
  local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  (
    cd "$dir"
    openssl req -x509 -config ca.cnf -extensions v3_ca "${ec[@]}" -keyout ca.key -out ca.pem -days 1
    openssl req -new -config ca.cnf "${ec[@]}" -keyout server.key -out server.csr -subj /CN=127.0.0.1
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 1 \
      -extfile ca.cnf -extensions v3_server
  ) >/dev/null 2>&1
}
