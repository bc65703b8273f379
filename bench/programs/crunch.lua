-- Number crunching: five million terms of the Leibniz series for pi/4,
-- printed as the integer part of 4 000 000 times the sum.
local k, sign, sum = 0, 1.0, 0.0
while k < 5000000 do
    sum = sum + sign / (k * 2 + 1)
    sign = -sign
    k = k + 1
end
print(string.format("%d", math.floor(sum * 4000000)))
