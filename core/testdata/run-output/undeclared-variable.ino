const int ledPin = 9;

void setup() {
  pinMode(ledpin, OUTPUT);
}

void loop() {
}
